#pragma once
// Writes class changes into a cloud's disk cube cache: updates are recorded by point id, and
// flush() reads the point ids of every portion of every cube file and rewrites in place only
// the classes of the portions that hold a changed point, then adds the new classes to the
// class list. The ids are read as every reader reads a cube's ids (CacheFileReader: each
// portion read whole and proven by the digests the build recorded, however often it was proven
// before), so a fault found makes the whole cache damaged (HDDPointsCache::reportDamage);
// classes are not part of the proof.
// The cubes are flushed by a few threads of the flush's own, each cube by one of them; flush()
// returns when all have ended. Cube files without point ids cannot be addressed and are left
// alone. Failures throw std::runtime_error naming the file (a WriteError where the system
// refused a write, with its errno); the recorded changes then stay, and a later flush writes
// them again (rewriting a class is idempotent). GUI thread only.
#include "fileio/ClassCode.h"
#include "Common/GeometryStructs.h"
#include "PointsInternal/HDDPointsCache.h"
#include "PointsInternal/PointsEditor.h"
#include "PointsInternal/detail/RecordedClassUpdates.h"

#include <bitset>
#include <optional>
#include <vector>

class HDDPointsEditor : public PointsEditor {
public:
    explicit HDDPointsEditor(HDDPointsCachePtr cache);
    ~HDDPointsEditor() override;

    void updatePointClass(const int& pointId, const ClassCode& newClass) override;
    void expectUpdates(qint64 count, int largestId) override;
    void flush() override;
    // The changed points lie in this rectangle (absolute x and y): the next flushes read only
    // the header of a cube whose box lies outside it, so a small edit costs a small part of
    // the cache. Without one every cube is read.
    void limitToRegion(const SDoubleRect& absolute) { region = absolute; }

    // Updates recorded and not yet flushed.
    int pendingCount() const { return int(uncommitedClassUpdates.size()); }
    // Points changed and portions rewritten by the last flush (tests and the log).
    qint64 lastAffectedPoints() const { return affectedPoints; }
    qint64 lastRewrittenPortions() const { return rewrittenPortions; }

    // The threads a flush uses at most.
    static int flushThreads();

private:
    // What the flush of some cubes did.
    struct CubeCounts {
        qint64 points = 0;
        qint64 portions = 0;
        std::bitset<65536> classes; // by class code
        void add(const CubeCounts& other);
    };
    void flushCubes(CubeCounts& counts) const;
    void flushCube(const HDDCube& cube, std::vector<int>& ids, std::vector<ClassCode>& classes, CubeCounts& counts) const;

    HDDPointsCachePtr pointsCache;
    RecordedClassUpdates uncommitedClassUpdates;
    qint64 affectedPoints = 0;
    qint64 rewrittenPortions = 0;
    std::optional<SDoubleRect> region;
};
