/*
 * Puts markers handed over by readers and tools into the list and keeps a side table from marker
 * id to source file. Both add methods go through store(), and the callback fires after the
 * storing, so a listener finds the whole batch in the list.
 */
#include "Markers/MarkerListSink.h"

#include "Markers/MarkerGroupsProperties.h"
#include "Markers/MarkersList.h"

MarkerListSink::MarkerListSink(MarkersList& list, MarkerGroupsProperties& groups) : m_list(list), m_groups(groups) {}

void MarkerListSink::store(const Marker& marker, const QString& fileName)
{
    if (!m_groups.getMarkerGroupExists(marker.GetGroupName()))
        m_groups.addMarkerGroup(marker.GetGroupName(), QColor(255, 0, 0, 255), 1, true);
    // The id comes from the marker AddMarker returns, because the file table must be keyed by what
    // the list holds, not by the caller's marker.
    const Marker* listed = m_list.AddMarker(new Marker(marker));
    m_fileOf.insert(listed->getId(), fileName);
    if (!fileName.isEmpty() && !m_files.contains(fileName))
        m_files << fileName;
}

bool MarkerListSink::addMarker(const Marker& marker, const QString& fileName)
{
    store(marker, fileName);
    if (m_added)
        m_added();
    return true;
}

bool MarkerListSink::addMarkersList(const QList<Marker>& markers, const QString& fileName)
{
    for (const Marker& m : markers)
        store(m, fileName);
    if (m_added && !markers.isEmpty())
        m_added();
    return true;
}

QStringList MarkerListSink::markerFiles() const
{
    // m_files is not pruned when markers go; a file with none of its markers left in the list is
    // filtered out here instead.
    QStringList files;
    for (const QString& file : m_files) {
        for (unsigned i = 0; i < m_list.getCount(); ++i)
            if (m_fileOf.value(m_list.getMarkerPtr(int(i))->getId()) == file) {
                files << file;
                break;
            }
    }
    return files;
}
