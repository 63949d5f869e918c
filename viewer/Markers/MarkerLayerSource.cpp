/*
 * Turns the marker list and the group settings into the plain records an overlay is built from.
 * markers() walks the list on every call and copies out each marker, so the result is a snapshot
 * that later edits do not reach. Group looks are asked for separately, by name.
 */
#include "Markers/MarkerLayerSource.h"

#include "Markers/MarkerGroupsProperties.h"
#include "Markers/MarkerVectorProvider.h"
#include "Markers/MarkersList.h"

QList<OverlayMarker> MarkerLayerSource::markers() const
{
    QList<OverlayMarker> all;
    for (unsigned i = 0; i < m_list.getCount(); ++i) {
        const Marker& m = *m_list.getMarkerPtr(int(i));
        OverlayMarker o;
        o.visible = m.GetVisible();
        o.name = m.GetName();
        o.groupName = m.GetGroupName();
        for (const double3& c : m.coords())
            o.coords << CVector3d(c);
        o.shape = m.IsPointMarker()        ? OverlayMarker::Point
            : m.IsPolygonMarker()          ? OverlayMarker::Polygon
            : m.IsLineStringMarker()       ? OverlayMarker::LineString
                                           : OverlayMarker::Other;
        all << o;
    }
    return all;
}

MarkerGroupLook MarkerLayerSource::markerGroup(const QString& name) const
{
    // The const lookup matters here: reading a look must not create "Default" and so rewrite
    // groups.dat.
    const MarkerGroup g = m_groups.findMarkerGroup(name);
    return MarkerGroupLook{g.lineColor, g.lineWidth, g.labelsOn};
}

MarkerOverlayPtr MarkerLayerSource::newMarkerOverlay()
{
    return MarkerOverlayPtr(new MarkerVectorProvider);
}
