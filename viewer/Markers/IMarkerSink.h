#pragma once
// Where the marker file readers and the project reader hand the markers they made: the
// project panel's marker branch once it exists, and until then the plain sink of the
// markers (MarkerListSink), which registers them in the marker list. A sink stores its own
// copies. GUI thread only.
#include <QList>
#include <QString>

class Marker;

class IMarkerSink {
public:
    virtual ~IMarkerSink() = default;
    // One marker of the file (empty: a marker of no file); false when it was refused.
    virtual bool addMarker(const Marker& marker, const QString& fileName) = 0;
    // All markers of one file, in order; groups they name that do not exist yet are made
    // (red, width 1, names shown), and the views learn of the new markers once.
    virtual bool addMarkersList(const QList<Marker>& markers, const QString& fileName) = 0;
};
