#pragma once
// The table of EPSG coordinate systems read from the two text files installed beside the
// program ("epsg" and "epsg_axis_orientations"), with the active system's index and the
// word filter of the chooser. Plain data owned by one CoordsysInfo: its owner's thread only.
#include <QHash>
#include <QList>
#include <QString>

// One system of the table.
struct coordSysItem {
    int genericID = 0;
    int epsgID = 0;
    QString name;        // after loading: the code, " : " and the system's name
    QString proj4Def;    // the PROJ definition text
    bool visible = true; // cleared by the filter
    bool xIsVertical = false; // the system's first axis points north or south
};

// One axis order ("ne", "en", "ws", "sw" …) and the systems that have it.
struct axisOrientationItem {
    QString axisOrder;
    QList<int> epsgCodes;
};

class coordSysTable {
public:
    // The directory the two files are read from (with or without a trailing "/").
    void setApplicationDirectory(const QString& dir);
    QString applicationDirectory() const { return m_appDir; }

    // Reads the axis file, then the EPSG file, appending to the table (nothing is cleared:
    // a failed load may be retried). False when either file is missing or cannot be read,
    // with the text to show the user in *errorText.
    bool LoadProj4(QString* errorText = nullptr);

    QString GetNameByEPSG(int epsg) const;    // first system with the code; empty when none
    QString GetParamsByEPSG(int epsg) const;  // its definition; empty when none
    int GetEPSGByName(const QString& name) const; // first system of exactly that name; 0
    bool IsXVertical(int epsg) const;         // false when the code is not listed
    QString GetActiveName() const;            // "CS undefined" when none is active
    QString GetActiveParams() const;          // empty when none is active
    int GetActiveEPSGCode() const;            // 0 when none is active
    int GetItemsNumber() const { return static_cast<int>(systems.size()); }
    QString GetAt(int i) const;               // name; empty past the end

    // Makes the last system with that code the active one; keeps the active index when
    // no system has it.
    void SetActiveByEPSG(int epsg);
    // No system active, as at a start without a default one.
    void ClearActive() { activeCSIndex = -1; }
    int GetActiveIndex() const { return activeCSIndex; }

    // Marks the systems whose names hold every word of the filter (case-insensitive; with
    // wholeWords a word must equal one of the name's words); all systems for an empty filter.
    void SetFilter(const QString& filter, bool wholeWords);
    QString GetFirstVisible();  // empty when none is visible
    QString GetNextVisible();   // the next visible name after the cursor; empty at the end

    // The parsing of one line of each file (the readers use them line by line).
    static bool ParseAxisLine(const QString& line, axisOrientationItem* item);
    // A name line and its definition line; the name gets its code prefix, xIsVertical is not set.
    static bool ParseSystemLines(const QString& nameLine, const QString& definitionLine,
                                 coordSysItem* item);

private:
    bool LoadAxisFile(QString* errorText);
    bool LoadEpsgFile(QString* errorText);
    bool AxisOrderIsVertical(int epsg) const;

    QList<coordSysItem> systems;
    QString fileName;
    int activeCSIndex = -1;
    unsigned indexInternal = 0;
    QString axisFileName;
    QList<axisOrientationItem> axisInfo;

    QString m_appDir;
    QHash<int, QString> m_firstAxisOrder;  // code -> order of the first axis item listing it
};
