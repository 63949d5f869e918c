#pragma once
// Reads the summary box file of a cache (N.box) for the providers: count, extent, origin
// and intensity range. One thread at a time.
#include "VelkorGeometry/CVector3d.h"

#include "Common/GeometryStructs.h"

#include <QString>
#include <QtGlobal>

class BBoxFile {
public:
    explicit BBoxFile(QString fileName) : fileName(std::move(fileName)) {}

protected:
    QString fileName;
    int pointsCount = 0;            // the low 32 bits of the stored 64-bit count
    SDoubleBBox bbox;
    CVector3d origin;
    float minIntensity = 0.0f;
    float maxIntensity = 0.0f;
    qint64 pointsCount64 = 0;
};

class BBoxFileReader : public BBoxFile {
public:
    explicit BBoxFileReader(QString fileName);

    // False when the file cannot be opened or holds fewer than the 104 bytes read.
    bool read();
    int getPointsCount() const { return pointsCount; }
    qint64 getPointsCount64() const { return pointsCount64; }
    SDoubleBBox getBBox() const { return bbox; }
    CVector3d getOrigin() const { return origin; }
    float getMinIntensity() const { return minIntensity; }
    float getMaxIntensity() const { return maxIntensity; }
};
