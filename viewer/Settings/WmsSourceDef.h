#pragma once
// The definition of one WMS source: name, service URL, version, map coordinate system,
// the server's layers with the user's selection, and the axis-order flag. A plain value,
// kept in the project's WMS list and written into project files. Any thread may use its
// own copies.
#include <QList>
#include <QString>

class QSettings;

class SrsInfo {
public:
    QString name; // such as "EPSG:2180"
    double minx = 0.0;
    double miny = 0.0;
    double maxx = 0.0;
    double maxy = 0.0;
    // The four values were given (by a project or the server): an extent nobody gave is
    // never written as one at 0.
    bool extentKnown = false;

    void Clear() { *this = SrsInfo(); }
    bool operator==(const SrsInfo& o) const = default;
};

class wmslayer {
public:
    bool set = false;
    QString name;
    QString title;
    SrsInfo srs;
    double minx = 0.0; // current box, set by the capabilities parser; never stored
    double miny = 0.0;
    double maxx = 0.0;
    double maxy = 0.0;

    void Clear() { *this = wmslayer(); }
};

class wmssourcedef {
public:
    QString name;
    QString url;
    QString version;
    SrsInfo srs;
    QList<wmslayer> layers;
    bool reverseXY = false;
    // The largest map the server serves (its capabilities' MaxWidth and MaxHeight); 0 when it
    // names no limit.
    int maxWidth = 0;
    int maxHeight = 0;

    // Empties everything but reverseXY.
    void Clear();
    // Names / titles of the selected layers in list order, joined with ",".
    QString GetNames() const;
    QString GetTitles() const;
    // The number after the last ":" of srs.name; 0 when it is not a number.
    int getEPSGCode() const;

    // Compares all but the layer list.
    bool operator==(const wmssourcedef& o) const;

    // Keys relative to the caller's current group or array element.
    void Read(QSettings& qs);
    void Write(QSettings& qs) const;
};
