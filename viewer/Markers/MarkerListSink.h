#pragma once
// The plain marker sink that stands until the project panel's marker branch takes over: it
// registers copies of the markers handed to it in the marker list, makes the groups they
// name when missing (red, width 1, names shown), remembers the file each came from (for the
// project's "Marker files" and "Markers"), and tells the views once per file. GUI thread
// only.
#include "Markers/IMarkerSink.h"

#include <QHash>
#include <QStringList>

#include <functional>

class MarkerGroupsProperties;
class MarkersList;

class MarkerListSink : public IMarkerSink {
public:
    MarkerListSink(MarkersList& list, MarkerGroupsProperties& groups);

    // Called after markers were added (the view window rebuilds the marker overlay).
    void setMarkersAdded(std::function<void()> added) { m_added = std::move(added); }

    bool addMarker(const Marker& marker, const QString& fileName) override;
    bool addMarkersList(const QList<Marker>& markers, const QString& fileName) override;

    // The files of the markers still listed, in the order they were first read.
    QStringList markerFiles() const;
    // Whether the listed marker came from no file.
    bool isOfNoFile(unsigned long id) const { return m_fileOf.value(id).isEmpty(); }

private:
    void store(const Marker& marker, const QString& fileName);

    MarkersList& m_list;
    MarkerGroupsProperties& m_groups;
    QHash<unsigned long, QString> m_fileOf;
    QStringList m_files;
    std::function<void()> m_added;
};
