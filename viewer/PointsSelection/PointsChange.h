#pragma once
// The filter of an edit: which classes take part, which intensity ranges, and whether only
// points above an ActiveZ height do. Heights are relative to the global origin, the frame of
// the points in buffers. A value of the editor for one selection. GUI thread only.
#include "PointsInternal/PointsBuffer.h"

#include <QList>
#include <QSet>

#include <vector>

class PointsChange {
public:
    enum SelectionMode {
        Undefined = 0,    // no filter at all: every point of the area
        Normal = 1,       // classes and intensity ranges
        ActiveZAbove = 2, // ... and z > activeZVal + activeZOffset
        ActiveZBelow = 3  // ... and z > activeZVal - activeZOffset
    };

    void setMode(SelectionMode m) { mode = m; }
    void setClasses(QSet<quint16> list);
    // Flat pairs from, to, from, to ...; empty: every intensity.
    void setIntensities(QList<float> list) { intensities = std::move(list); }
    void setActiveZValue(double val) { activeZVal = val; }
    void setActiveZOffset(double val) { activeZOffset = val; }
    SelectionMode getMode() const { return mode; }
    QSet<quint16> getClasses() const { return classes; }
    QList<float> getIntensities() const { return intensities; }
    double getActiveZValue() const { return activeZVal; }
    double getActiveZOffset() const { return activeZOffset; }

    // Whether point i of the buffer (coordinates, intensities and classes) passes. Both
    // ActiveZ modes keep the points strictly above their bound.
    bool checkPoint(int i, const PointsBuffer& buffer) const;
    bool checkPoint(int i, const PointsBufferPtr& buffer) const { return checkPoint(i, *buffer); }
    // The places of the buffer's points that pass, in order, into places (room for every
    // point); returns how many.
    int passingPoints(const PointsBuffer& buffer, int* places) const;

private:
    SelectionMode mode = Undefined;
    QSet<quint16> classes;
    // The same classes as one bit each (by class code), for the test run on every point read.
    std::vector<quint64> classBits = std::vector<quint64>(1024, 0);
    QList<float> intensities;
    double activeZVal = 0.0;
    double activeZOffset = 0.0;
};
