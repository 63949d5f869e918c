#pragma once
// The markers as the view window's marker overlay reads them: the list's markers with their
// kinds, the looks of their groups, and new MarkerVectorProviders to fill. GUI thread only.
#include "Renderer/IMarkerLayerSource.h"

class MarkerGroupsProperties;
class MarkersList;

class MarkerLayerSource : public IMarkerLayerSource {
public:
    MarkerLayerSource(const MarkersList& list, const MarkerGroupsProperties& groups) : m_list(list), m_groups(groups) {}

    QList<OverlayMarker> markers() const override;
    MarkerGroupLook markerGroup(const QString& name) const override;
    MarkerOverlayPtr newMarkerOverlay() override;

private:
    const MarkersList& m_list;
    const MarkerGroupsProperties& m_groups;
};
