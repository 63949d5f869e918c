/*
 * Wires the marker objects together and converts markers to and from the records of the project
 * file. A marker added with addUnsavedMarker gets an empty file name, which is what
 * unsavedMarkers() selects by, so it is found again at the next save.
 */
#include "Markers/MarkerParts.h"

#include "Settings/IProjectLoadTarget.h"

// Members are built in declaration order, and the later ones are handed references to m_groups and
// m_list, so those two must stay declared first.
MarkerParts::MarkerParts(const QString& userHomeDir, CoordsysInfo& coords, INotifier& notifier,
                         const ISceneContext& scene)
    : m_groups(userHomeDir, notifier),
      m_list(m_groups, coords, notifier),
      m_sink(m_list, m_groups),
      m_layerSource(m_list, m_groups),
      m_drawing(m_list, m_groups, scene)
{
    m_list.setSink(&m_sink);
}

QList<SProjectMarker> MarkerParts::unsavedMarkers() const
{
    QList<SProjectMarker> markers;
    for (unsigned i = 0; i < m_list.getCount(); ++i) {
        const Marker& m = *m_list.getMarkerPtr(int(i));
        if (!m_sink.isOfNoFile(m.getId()))
            continue;
        markers << toProjectMarker(m);
    }
    return markers;
}

SProjectMarker MarkerParts::toProjectMarker(const Marker& m)
{
    SProjectMarker p;
    p.name = m.GetName();
    p.type = int(m.getType());
    p.groupName = m.GetGroupName();
    for (const double3& c : m.coords())
        p.coords << c;
    return p;
}

void MarkerParts::addUnsavedMarker(const SProjectMarker& marker)
{
    m_sink.addMarker(fromProjectMarker(marker), QString());
}

Marker MarkerParts::fromProjectMarker(const SProjectMarker& marker)
{
    Marker m;
    m.SetName(marker.name);
    // The 2.5D codes have the top bit set, so toProjectMarker stores wkbMultiPoint25D (0x80000004)
    // as -2147483644; going through unsigned brings the same code back.
    m.SetType(static_cast<OGRwkbGeometryType>(static_cast<unsigned>(marker.type)));
    m.SetGroup(marker.groupName == QLatin1String("Default") ? QString() : marker.groupName);
    m.SetVisible(true);
    for (const double3& c : marker.coords)
        m.AddCoords(c);
    return m;
}
