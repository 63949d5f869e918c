#pragma once
// Splits a stream of points into the cube files of one cache: each point goes to the cube of
// the grid that holds it, and each occupied cube gets a buffered writer. Used by one thread
// (the conversion's); only the stop flag may be set from another. Write errors of the cube
// files leave writePoints and close as std::runtime_error.
#include "fileio/ClassCode.h"
#include "PointsInternal/HeldCube.h"
#include "PointsInternal/PointCacheBox.h"
#include "PointsInternal/PointCacheDivider.h"

#include "Common/SafeThreadFlag.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

// The cloud needs more cubes than a build may hold (the cube edge is far too small for it):
// no failure of the disk, and reported as what it is.
class CubeLimitExceeded : public std::runtime_error {
public:
    explicit CubeLimitExceeded(const std::string& what) : std::runtime_error(what) {}
};

// Points arrive for a cube beyond what was counted for it before the build (or for a cube
// that was not counted): the input is not what was counted, most likely changed meanwhile.
class CubeCountMismatch : public std::runtime_error {
public:
    explicit CubeCountMismatch(const std::string& what) : std::runtime_error(what) {}
};

class PointCacheBuilder {
public:
    // Points each cube of a build gets, as counted before it.
    using CubeCounts = QHash<PointCacheBoxIndex, qint64>;
    // Called on the builder's thread with the file name of a cube that holds all its points.
    using CubeFinished = std::function<void(const QString& cubeFileName)>;
    // Called on the builder's thread with a cube held in memory once it holds all its points
    // (its file is not written yet).
    using HeldCubeFinished = std::function<void(HeldCubePtr cube)>;

    // Occupied cubes one build may hold before it refuses more: a backstop for a cube edge far
    // too small for the cloud (each cube keeps its buffers, up to 884736 bytes, and its open
    // file until close).
    static constexpr int kMaxOccupiedCubes = 16384;

    PointCacheBuilder();
    virtual ~PointCacheBuilder();
    PointCacheBuilder(const PointCacheBuilder&) = delete;
    PointCacheBuilder& operator=(const PointCacheBuilder&) = delete;

    // Starts a build: fileName is the cache folder + "/" + cache name, without suffix. Throws
    // std::invalid_argument for an edge that is not positive and finite.
    void setData(QString fileName, double cubeSize, SVector3d origin);
    // Distributes count points (x, y, z floats relative to the origin); ids and isLasts may be
    // null. `cubes`, when given, holds the cube of each point as a divider of the builder's edge
    // finds it for the builder's origin (computed by the caller, on its own thread). `owners`,
    // when given with `cubes`: only the points whose owner is `owner` are stored (the builder's
    // share of a build split over threads). Nothing once the stop flag is set.
    void writePoints(int count, const float* points, const SRGBA* colors, const float* intens,
                     const ClassCode* clas, const int* ids = nullptr, const bool* isLasts = nullptr,
                     const PointCacheBoxIndex* cubes = nullptr, const quint8* owners = nullptr,
                     int owner = 0);
    // After setData: each cube's points as counted before the build. A cube is finished (its
    // file written whole and flushed, then `finished` called with its name) as soon as it
    // holds all of them, so that it can be shuffled while the others are built; it takes no
    // more points. A point beyond its cube's count, or in a cube without one, throws
    // CubeCountMismatch. Null counts: cubes are finished only by flush.
    void expectCounts(std::shared_ptr<const CubeCounts> counts, CubeFinished finished);
    // After expectCounts: a cube counted with at most `maxPoints` points, for all of which
    // `pool` promises room, is held in memory in blocks of the pool, and handed to `finished`
    // whole instead of being written; one that gets ids or last-return flags is written from
    // then on as any other (the same file). flush writes the held cubes that did not get all
    // their points.
    void holdCubes(std::shared_ptr<HeldRecordPool> pool, qint64 maxPoints, HeldCubeFinished finished);
    // Writes every cube's buffered points and finishes its file.
    void flush();
    // flush, drop the cubes, close the calling thread's pooled files.
    void close();
    // Drops every cube and its buffered points without writing them, and closes the calling
    // thread's pooled files (a failed or stopped build, whose files are then removed).
    void discard();
    // The stop flag; a stopped builder is destroyed without writing its buffered points.
    void setEndFlag(bool value);
    bool isStopped() { return endFlag.getFlag(); }

    void setMaxOccupiedCubes(int count) { maxOccupiedCubes = count; }
    // Points of the portions the cubes are built in (PointCacheBox::kBuildPortionPoints by
    // default); between builds only.
    void setPortionPoints(int points);
    int cubeCount() const { return int(boxes.size() + held.size() + finishedCubes.size()); }
    QStringList cubeFileNames() const;
    double getCubeSize() const { return cubeSize; }
    SVector3d getOrigin() const { return origin; }

private:
    PointCacheBox& boxFor(const PointCacheBoxIndex& index);
    // The points of a run of `count` through the cube, counted against what it expects;
    // true once it holds them all.
    bool takeCounted(const PointCacheBoxIndex& index, int count);
    void finishCube(const PointCacheBoxIndex& index);
    // The cube held in memory for the index (made when it may be held), or null.
    SHeldCube* heldFor(const PointCacheBoxIndex& index, bool withExtras);
    // A held cube's points handed to a file writer, which takes the cube from then on.
    void spill(const PointCacheBoxIndex& index);
    void finishHeld(const PointCacheBoxIndex& index);
    void dropHeld();
    // The limit of occupied cubes, checked before a cube is begun.
    void checkCubeLimit() const;
    void forgetCounts();

    SafeThreadFlag endFlag;
    // The cubes' full portions: before `boxes`, which use them.
    int portionPoints = PointCacheBox::kBuildPortionPoints;
    PortionSlabs slabs{PortionSlabs::baseBytes(portionPoints)};
    PortionSlabs extraSlabs{PortionSlabs::extraBytes(portionPoints)};
    QHash<PointCacheBoxIndex, PointCacheBoxPtr> boxes;
    PointCacheDividerPtr divider;
    QString fileName;
    SVector3d origin;
    double cubeSize = 0.0;
    // Points of a survey arrive in runs through the same cube: the last one is kept at hand.
    PointCacheBoxIndex lastIndex;
    PointCacheBox* lastBox = nullptr;
    std::vector<PointCacheBoxIndex> foundCubes; // of the points given without their cubes
    int maxOccupiedCubes = kMaxOccupiedCubes;
    // With counts: the points each cube has taken, and the cubes finished.
    std::shared_ptr<const CubeCounts> expected;
    CubeFinished onFinished;
    QHash<PointCacheBoxIndex, qint64> taken;
    QSet<PointCacheBoxIndex> finishedCubes;
    // Cubes held in memory (holdCubes).
    std::shared_ptr<HeldRecordPool> heldPool;
    qint64 heldMaxPoints = 0;
    HeldCubeFinished onHeldFinished;
    QHash<PointCacheBoxIndex, SHeldCube*> held; // owned: deleted when finished, spilled or dropped
    PointCacheBoxIndex lastHeldIndex;
    SHeldCube* lastHeld = nullptr;
};
