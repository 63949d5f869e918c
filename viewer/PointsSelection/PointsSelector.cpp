#include "PointsSelection/PointsSelector.h"

#include "PointsSelection/EditLog.h"
#include "FunctionStack/FunctionContext.h"
#include "FunctionStack/ICrossSectionManager.h"
#include "FunctionStack/IProfilerManager.h"
#include "FunctionStack/IToolViewManager.h"
#include "PointsSelection/SelectionArea.h"
#include "RenderingEngine/ViewDisplayOptions.h"
#include "VelkorGeometry/GeometricProc.h"

namespace {
Planes toPlanes(const QList<CPlane>& list)
{
    return Planes(list.begin(), list.end());
}

using ViewClipping = PointsSelector::ViewClipping;

ViewClipping clippingOf(FunctionContext& context, int viewId)
{
    const ICrossSectionManager& sections = context.getCrossSectionManager();
    const bool showsProfile = context.getProfilerManager().getViewId() == viewId;
    if (!showsProfile && sections.hasAnyCrossSection() && sections.getViewId() == viewId)
        return {toPlanes(sections.getCrossSectionClippingPlanesInExternalCoords(viewId)),
                toPlanes(sections.getCrossSectionClippingPlanesInGlobalCoords(viewId))};
    ViewClipping box{toPlanes(sections.getClippingBoxPlanesInExternalCoords(viewId)), {}};
    if (!box.external.empty())
        box.global = toPlanes(sections.getClippingBoxPlanesInGlobalCoords(viewId));
    return box;
}

SRGBA colorAt(const PointsBuffer& buffer, int i)
{
    SRGBA c;
    if (buffer.colors) {
        c.r = buffer.colors[4 * i];
        c.g = buffer.colors[4 * i + 1];
        c.b = buffer.colors[4 * i + 2];
        c.a = buffer.colors[4 * i + 3];
    } else {
        c.r = c.g = c.b = c.a = 0;
    }
    return c;
}
} // namespace

SelectionResult PointsSelector::select(FunctionContext& context, int viewId, const SelectionArea& area,
                                       PointsChange& filter, QStringList* skippedFiles) const
{
    eraseNotVisibleClasses(context, viewId, filter);
    SelectionResult result;
    examined = 0;
    if (IToolViewPtr view = context.getViewManager().getView(viewId))
        selectFromClouds(view->getPointsProviders(), area, filter, clippingOf(context, viewId),
                            context.getGlobalOrigin(), result, skippedFiles);
    eraseEmptySelections(result);
    return result;
}

void PointsSelector::eraseNotVisibleClasses(FunctionContext& context, int viewId, PointsChange& filter)
{
    QSet<short> shown;
    if (IToolViewPtr view = context.getViewManager().getView(viewId)) {
        const ViewDisplayOptions& options = view->getDisplayOptions();
        if (options.getCloudDisplayMode() != EDM_NONE)
            shown.unite(options.getCloudClasses());
        if (options.getModelDisplayMode() != EDM_NONE)
            shown.unite(options.getModelClasses());
    }
    filter.setClasses(filter.getClasses().intersect(shown));
}

void PointsSelector::eraseEmptySelections(SelectionResult& result)
{
    for (auto it = result.begin(); it != result.end();)
        it = it.value()->isEmpty() ? result.erase(it) : std::next(it);
}

void PointsSelector::selectFromClouds(const QList<PointsProviderPtr>& providers, const SelectionArea& area,
                                         const PointsChange& filter, const ViewClipping& clipping,
                                         const CVector3d& origin, SelectionResult& result, QStringList* skipped) const
{
    examined = 0;
    const bool clips = !clipping.global.empty();
    Planes culling = area.getBoundingPlanes();
    culling.insert(culling.end(), clipping.external.begin(), clipping.external.end());
    const PointsReadContext readContext{SVector3d{origin.m_X, origin.m_Y, origin.m_Z}, {}};
    const bool filtered = filter.getMode() != PointsChange::Undefined;

    for (auto it = providers.crbegin(); it != providers.crend(); ++it) {
        const PointsProviderPtr& provider = *it;
        if (GeometricProc::IsBBoxInsidePlanes(provider->getBoundBox(SVector3d{}), culling) == GeometricProc::esOutside)
            continue;
        const QString name = provider->getSourceName();
        FileSelectionPtr& selection = result[name];
        if (!selection)
            selection = FileSelectionPtr::create(name);
        provider->reset(DT_ALL, culling, readContext);
        PointsBufferPtr buffer = provider->readPoints(kReadPortion);
        const char* missing = buffer->pointsCount == 0 ? nullptr
                              : !buffer->containsIds  ? "PointsSelector::selectFromClouds - buffer->containsIds = false"
                              : !buffer->containsLasts
                                  ? "PointsSelector::selectFromClouds - buffer->containsLasts = false"
                                  : nullptr;
        if (missing) {
            // A cache built without point ids (an ASCII cloud's): its points cannot be addressed.
            qCDebug(lcEdit) << missing;
            if (skipped)
                skipped->append(name);
            provider->finish();
            continue;
        }
        while (buffer->pointsCount > 0) {
            const PointsBuffer& b = *buffer;
            examined += b.pointsCount;
            for (int i = 0; i < b.pointsCount; ++i) {
                const float* xyz = b.coords + 3 * i;
                if (filtered && !filter.checkPoint(i, b))
                    continue;
                if (!area.containsPoint(xyz))
                    continue;
                if (clips && !GeometricProc::PointInsidePlanes(xyz, clipping.global))
                    continue;
                const SRGBA color = colorAt(b, i);
                const float intensity = b.intensities ? b.intensities[i] : 0.0f;
                selection->addPoint(xyz, &color, &intensity, b.classes + i, b.ids + i, b.isLasts + i);
            }
            buffer = provider->readPoints(kReadPortion);
        }
        provider->finish();
        qCDebug(lcEdit) << "selected " << selection->size() << " points from file " << name;
    }
    qCDebug(lcEdit) << "checked = " << examined;
}
