#pragma once
// Draws the relative-height (dZ) markers into every view, every frame: the segments from
// vertex to vertex in the colour of the marker's group, 1.5 pixels wide in the overlays'
// depth range, and the marker's name in green 20 pixels off the end point raised by 2
// units. In the profile view the segments go through the profile and the label shows when
// the profile holds the end point. The list and the groups are read anew in each frame.
// The renderer draws it as its markers neighbour. GUI (rendering) thread only.
#include "Renderer/RendererNeighbours.h"

#include <QObject>

class ISceneContext;
class MarkerGroupsProperties;
class MarkersList;

class MarkerManager : public QObject {
    Q_OBJECT
public:
    explicit MarkerManager(QObject* parent = nullptr) : QObject(parent) {}
    ~MarkerManager() override = default;
};

class MarkerManagerImplementation : public MarkerManager, public IViewLayer {
    Q_OBJECT
public:
    // `scene` tells the profile view and maps into it (the renderer).
    MarkerManagerImplementation(MarkersList& markers, MarkerGroupsProperties& groups, const ISceneContext& scene,
                                QObject* parent = nullptr);

    void render(RenderingEngine& renderingEngine, View& view) override;

private:
    MarkersList& markerList;
    MarkerGroupsProperties& groups;
    const ISceneContext& scene;
};
