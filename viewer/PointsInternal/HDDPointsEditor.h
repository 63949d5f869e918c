#pragma once
// Writes class changes into a cloud's disk cube cache: updates are recorded by point id, and
// flush() reads every portion of every cube file and rewrites in place only the portions
// that hold a changed point (at the cube's own portion size), then adds the new classes to the class list. Cube files without
// point ids cannot be addressed and are left alone. Failures throw std::runtime_error naming
// the file; the recorded changes then stay, and a later flush writes them again (rewriting a
// class is idempotent). GUI thread only.
#include "Common/GeometryStructs.h"
#include "PointsInternal/HDDPointsCache.h"
#include "PointsInternal/PointsEditor.h"
#include "PointsInternal/detail/PendingClassUpdates.h"


#include <memory>
#include <optional>
#include <vector>

class HDDPointsEditor : public PointsEditor {
public:
    explicit HDDPointsEditor(HDDPointsCachePtr cache);
    ~HDDPointsEditor() override;

    void updatePointClass(const int& pointId, const short& newClass) override;
    void flush() override;
    // The changed points lie in this rectangle (absolute x and y): the next flushes read only
    // the header of a cube whose box lies outside it, so a small edit costs a small part of
    // the cache. Without one every cube is read.
    void limitToRegion(const SDoubleRect& absolute) { region = absolute; }

    // Changes recorded and not yet flushed.
    int pendingCount() { return uncommitedClassUpdates.size(); }
    // Points changed and portions rewritten by the last flush (tests and the log).
    qint64 lastAffectedPoints() const { return affectedPoints; }
    qint64 lastRewrittenPortions() const { return rewrittenPortions; }

private:
    void flushCube(const HDDCube& cube, QSet<short>& newClasses);

    HDDPointsCachePtr pointsCache;
    PendingClassUpdates uncommitedClassUpdates;
    // Work arrays of one portion each, owned by the editor.
    std::vector<float> pointsBuffer;
    std::vector<SRGBA> colorsBuffer;
    std::vector<float> intensitiesBuffer;
    std::vector<short> classesBuffer;
    std::vector<int> idsBuffer;
    std::unique_ptr<bool[]> isLastsBuffer;
    // During a flush: one bit per id up to the largest changed id, so unchanged points cost
    // one bit test; changed ones are found by a binary search of the sorted updates.
    std::vector<quint64> changedBits;
    qint64 affectedPoints = 0;
    qint64 rewrittenPortions = 0;
    std::optional<SDoubleRect> region;
};
