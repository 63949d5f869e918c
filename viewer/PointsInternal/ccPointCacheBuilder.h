#pragma once
// The cube builder of the download side and the console converter: the same grid and cube
// files as PointCacheBuilder, for points without ids and last-return flags (header bytes
// 1, 1, 1). One thread at a time; only the stop flag may be set from another.
#include "fileio/ClassCode.h"
#include "PointsInternal/PointCacheBuilder.h"

#include <QObject>

class ccPointCacheBuilder : public QObject {
    Q_OBJECT
public:
    ccPointCacheBuilder();
    ccPointCacheBuilder(QString fileName, double cubeSize, SVector3d origin);

    // A new base name and edge; the origin and the stored edge stay as they were.
    void setData(QString fileName, double cubeSize);
    // `cubes` as PointCacheBuilder::writePoints takes them.
    void writePoints(int count, const float* points, const SRGBA* colors, const float* intens,
                     const ClassCode* clas, const PointCacheBoxIndex* cubes = nullptr);
    void flush() { builder.flush(); }
    void close() { builder.close(); }
    void setEndFlag(bool value) { builder.setEndFlag(value); }
    double getCubeSize() const { return cubeSize; }

private:
    PointCacheBuilder builder;
    SVector3d origin;
    double cubeSize = 0.0;
};
