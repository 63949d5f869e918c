#pragma once
// The class colour table of the display configuration: a name, a class number, a colour
// and a value per entry, with an index from class name to class number. Plain values,
// used in the GUI thread (feeds read copies).
#include "Common/BaseClass.h"

#include <QMap>
#include <QString>
#include <QVector>

class classificationColorEntry {
public:
    classificationColorEntry() = default;
    // `visible` is accepted for the callers' sake and not stored: entries are always shown.
    classificationColorEntry(const QString& name, int classno, const rgb8& color, bool visible,
                             double value = 0.0);

    const QString& getName() const { return name; }
    void setName(const QString& n) { name = n; }
    int getClass() const { return classno; }
    int getClassno() const { return classno; }
    void setClass(int c) { classno = c; }
    const rgb8& getColor() const { return color; }
    void setColor(const rgb8& c) { color = c; }
    double getValue() const { return value; }
    void setValue(double v) { value = v; }

    rgba8 getRGBA() const { return rgba8(color, 255); }
    SRGBA getColorSRGBA() const { return SRGBA(color.getR(), color.getG(), color.getB(), 255); }
    bool getVisible() const { return true; }
    void setVisible(bool) {}

    QString name;
    int classno = -1;
    rgb8 color;
    double value = 0.0;
};

class classificationColorEntries {
public:
    QVector<classificationColorEntry> colors;
    QMap<QString, int> classNameToIdLookup;

    // Appends and enters the name in the index (a later entry of the same name wins).
    void Add(const classificationColorEntry& e);
    void Clear();
    int size() const { return int(colors.size()); }
    QVector<classificationColorEntry>& data() { return colors; }
    const QVector<classificationColorEntry>& data() const { return colors; }

    // Replaces the entry at a valid index; the name index is not updated.
    void Set(int index, const QString& name, int classno, const rgb8& color, bool visible,
             double value = 0.0);
    void setVisible(int, bool) {}
    // First index holding `classno`, −1 when none.
    int GetIndexByClassNo(int classno) const;
    bool indexValid(int idx) const { return idx >= 0 && idx < size(); }
    // The class number indexed under `name`; −1 for a name the index does not hold.
    int getClassIdFromName(const QString& name) const;
};

class elevationColorSchema {
public:
    elevationColorSchema() = default;
    elevationColorSchema(const QString& n, double start, double range)
        : name(n), startValue(start), rangeValue(range) {}
    const QString& getName() const { return name; }
    double getStartValue() const { return startValue; }
    double getRangeValue() const { return rangeValue; }

    QString name;
    double startValue = 0.0;
    double rangeValue = 0.0;
};

class intensityColorSchema : public elevationColorSchema {
public:
    using elevationColorSchema::elevationColorSchema;
};
