#pragma once
// The display cache held in memory: an append-only sequence of RGBA colours with a read
// position. Reading thread only, except clear() (thread-safe).
#include "Common/GeometryStructs.h"
#include "PointsInternal/DisplayCache.h"

#include <QVector>

#include <atomic>

class DisplayCacheRAM : public DisplayCache {
public:
    void clear() override { clearRequest.store(true); }
    void loadColorsInto(unsigned char* colors, int pointsCount) override;
    void saveColorsFrom(const unsigned char* colors, int pointsCount) override;
    int numOfPointsLeftInCache() override { return pointsTotal - pointsRead; }
    void resetCounter() override;
    int getPointsTotal() override { return pointsTotal; }

private:
    QVector<SRGBA> pointStorage; // size == pointsTotal
    int pointsRead = 0;
    int pointsTotal = 0;
    std::atomic<bool> clearRequest{false};
};
