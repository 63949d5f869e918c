#pragma once
// Colours a cube reader computed for its cube, in the order the cube delivers its points, so
// the next pass loads them instead of computing them again. Loads, appends and resetCounter
// run on the reading thread; clear() may come from any thread and only raises a request that
// the reading thread carries out at its next resetCounter().
class DisplayCache {
public:
    virtual ~DisplayCache() = default;
    // Thread-safe.
    virtual void clear() = 0;
    virtual void loadColorsInto(unsigned char* colors, int pointsCount) = 0;
    virtual void saveColorsFrom(const unsigned char* colors, int pointsCount) = 0;
    virtual int numOfPointsLeftInCache() = 0;
    virtual void resetCounter() = 0;
    virtual int getPointsTotal() = 0;
};
