#pragma once
// Applies class changes to a cloud held in memory: each update goes into the shared buffers
// at once (under the cache's lock, so feeds reading them see either class, never a torn
// value), and flush() adds the new classes to the cache's class set. GUI thread only.
#include "fileio/ClassCode.h"
#include "PointsInternal/PointsEditor.h"
#include "PointsInternal/RAMPointsCache.h"

#include <QSet>

class RAMPointsEditor : public PointsEditor {
public:
    explicit RAMPointsEditor(RAMPointsCachePtr cache) : pointsCache(std::move(cache)) {}
    // An id the cache does not hold changes nothing.
    void updatePointClass(const int& pointId, const ClassCode& newClass) override;
    void flush() override;

private:
    RAMPointsCachePtr pointsCache;
    QSet<quint16> newClasses;
};
