#pragma once
// The mission as the view window draws it: new overlays of the visible trajectories, of the
// visible cameras' photo footprints (none while the footprints are hidden) and of the car
// sign, with the colours and sizes of the display configuration taken when they are made.
// GUI thread only.
#include "Missions/MissionVectorProviders.h"

#include "Renderer/IMissionLayerSource.h"

class Mission;

class MissionLayerSource : public IMissionLayerSource {
public:
    explicit MissionLayerSource(Mission& mission) : m_mission(mission) {}

    MarkerProviderPtr newMissionOverlay() override;
    MarkerProviderPtr newVideoPositionsOverlay() override;
    MarkerProviderPtr newMissionCarOverlay() override;

    // From the application state: the origin, the configuration's colours and footprint
    // size, and the photo count of the mission.
    static MissionDrawStyle currentStyle(const Mission& mission);
    static MissionOverlayColors currentColors();

private:
    Mission& m_mission;
};
