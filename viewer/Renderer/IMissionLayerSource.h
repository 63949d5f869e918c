#pragma once
// What the view window's mission overlays ask of the missions: new overlays of the
// mission's TRJ and SBET trajectories, of its video positions and of the car sign. The
// missions install it on the view window (ViewWindow::setMissionLayerSource); until then
// the views show no mission. GUI thread only.
#include "RenderingEngine/VectorProvider.h"

class IMissionLayerSource {
public:
    virtual ~IMissionLayerSource() = default;
    virtual MarkerProviderPtr newMissionOverlay() = 0;
    virtual MarkerProviderPtr newVideoPositionsOverlay() = 0;
    virtual MarkerProviderPtr newMissionCarOverlay() = 0;
};
