#pragma once
// Sums up a selection: the number of points, their intensity span, and the height span of
// those of an ActiveZ class (heights relative to the global origin). All 0 for an empty
// selection; the height span stays 0 when no point has an ActiveZ class. GUI thread only.
#include "PointsSelection/FileSelection.h"

#include <QSet>

class PointsInfo {
public:
    void setPoints(const SelectionResult& points, const QSet<quint16>& activeZClasses);

    float getMinIntensity() const { return minIntensity; }
    float getMaxIntensity() const { return maxIntensity; }
    int getPointsCount() const { return pointsCount; }
    double getMinZActiveZ() const { return minZActiveZ; }
    double getMaxZActiveZ() const { return maxZActiveZ; }

private:
    float minIntensity = 0.0f;
    float maxIntensity = 0.0f;
    int pointsCount = 0;
    double minZActiveZ = 0.0;
    double maxZActiveZ = 0.0;
};
