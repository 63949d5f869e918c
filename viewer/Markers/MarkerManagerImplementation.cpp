/*
 * Draws one kind of marker directly into a view, keeping no buffers between frames. For each
 * visible marker with at least two vertices, render() looks up the group, builds and draws a line
 * buffer, then puts the line width and depth range back before printing the name. In the profile
 * view the same vertices go through the scene's profile drawing instead of a plain draw.
 */
#include "Markers/MarkerManagerImplementation.h"

#include "Markers/MarkerGroupsProperties.h"
#include "Markers/MarkersList.h"
#include "RenderingEngine/ISceneContext.h"
#include "RenderingEngine/RenderingEngine.h"
#include "RenderingEngine/TextToPrint.h"
#include "Views/View.h"

namespace {
constexpr int kLines = 1; // the profile's primitive code for lines
}

MarkerManagerImplementation::MarkerManagerImplementation(MarkersList& markers, MarkerGroupsProperties& groups,
                                                         const ISceneContext& scene, QObject* parent)
    : MarkerManager(parent), markerList(markers), groups(groups), scene(scene)
{
}

void MarkerManagerImplementation::render(RenderingEngine& renderingEngine, View& view)
{
    const bool profileView = scene.profileViewId() == view.getViewId();
    for (unsigned i = 0; i < markerList.getCount(); ++i) {
        const Marker* marker = markerList.getMarkerPtr(int(i));
        if (!marker || marker->getType() != wkbMultiPoint25D || !marker->GetVisible())
            continue;
        const std::vector<double3>& coords = marker->coords();
        if (coords.size() < 2)
            continue;
        const MarkerGroup group = groups.findMarkerGroup(marker->groupField());
        const int segments = int(coords.size()) - 1;
        // Each segment brings both its ends, so inner vertices are written twice: 4 coordinates
        // give 3 segments and 6 vertices.
        VertexDataBuilderPtr builder = renderingEngine.getVertexDataBuilder(2 * segments);
        for (int s = 0; s < segments; ++s)
            for (int k = s; k <= s + 1; ++k)
                builder->xyz(float(coords[size_t(k)].getX()), float(coords[size_t(k)].getY()),
                             float(coords[size_t(k)].getZ()))
                    .rgb(group.lineColor);
        CVector3d label(coords.back());
        bool labelWanted = group.labelsOn;

        VertexBufferPtr buffer = renderingEngine.createVertexBuffer(builder);
        // This thin front slice of the depth range puts the lines ahead of anything drawn in 0.01
        // to 1.0, the range set again below.
        renderingEngine.setDepthRange(0.0, 0.01);
        renderingEngine.setLineWidth(1.5f);
        if (profileView) {
            // The containment test takes the global point, so it has to come before
            // profileFromGlobal overwrites label.
            labelWanted = scene.profileContainsPoint(label);
            if (labelWanted)
                label = scene.profileFromGlobal(label);
            scene.drawWithProfile(renderingEngine, kLines, buffer, segments);
        } else {
            renderingEngine.drawLines(buffer, segments);
        }
        renderingEngine.setLineWidth(1.0f);
        renderingEngine.setDepthRange(0.01, 1.0);

        if (labelWanted) {
            double x = 0, y = 0;
            view.project(label + CVector3d(0, 0, 2), x, y);
            TextToPrint text(int(x) + 20, int(y) + 20, marker->GetName());
            text.setColor(Qt::green);
            renderingEngine.print(text);
        }
    }
}
