#pragma once
// One record of a triangulation: a real triangle (three point identifiers, clockwise seen
// from +Z) or a ghost (one hull edge and the point at infinity), with links to the records
// across its three edges. The ghosts form a ring round the hull that the merge walks and
// rewires. Records live in chunks that never move (TrianglesFactory) and are edited only by
// the thread that owns their range of points, or by its parent once that thread has ended.
#include <QList>
#include <QMetaType>
#include <QVector>

class TriangulationPointsBuffer;

class TriangleData {
public:
    static constexpr int invalidIdFlag = -1; // the point at infinity

    // Leaves every field unset: the creator sets them all.
    TriangleData() = default;
    // Vertices only; the creator sets the three links before anyone reads them.
    TriangleData(const int& a, const int& b, const int& c) : v1(a), v2(b), v3(c) {}

    bool isGhostTriangle() const { return v2 == invalidIdFlag || v3 == invalidIdFlag; }

    // Roles of a ghost. In the first form v2 is the point at infinity, in the second v3.
    TriangleData* next() const { return v2 == invalidIdFlag ? n1 : n2; }
    TriangleData* previous() const { return v2 == invalidIdFlag ? n3 : n1; }
    TriangleData* internal() const { return v2 == invalidIdFlag ? n2 : n3; }
    int nextPoint() const { return v2 == invalidIdFlag ? v3 : v1; }
    int previousPoint() const { return v2 == invalidIdFlag ? v1 : v2; }
    // The inner record's vertex opposite the hull edge; invalid when the inner record is a
    // ghost too (an edge or a chain of collinear points).
    int internalPoint() const { return v2 == invalidIdFlag ? n2->nextPoint(v3) : n3->nextPoint(v1); }
    void setNext(TriangleData* t) { (v2 == invalidIdFlag ? n1 : n2) = t; }
    void setPrevious(TriangleData* t) { (v2 == invalidIdFlag ? n3 : n1) = t; }

    // Relative to a vertex p (which may be the point at infinity): the record across the
    // edge opposite p, and p's neighbours in the cyclic order v1, v2, v3. A p the record
    // does not hold reads n1 and v2.
    TriangleData* getNeighbour(int p) const { return v3 == p ? n3 : (v2 == p ? n2 : n1); }
    void setNeighbour(int p, TriangleData* t) { (v3 == p ? n3 : (v2 == p ? n2 : n1)) = t; }
    int nextPoint(int p) const { return p == v3 ? v1 : (p == v2 ? v3 : v2); }
    int previousPoint(int p) const { return p == v3 ? v2 : (p == v2 ? v1 : v3); }

    // Rotate the vertices only; the links stay in their fields.
    void moveClockwise();        // (v1, v2, v3) -> (v3, v1, v2)
    void moveCounterClockwise(); // (v1, v2, v3) -> (v2, v3, v1)

    // Replace the vertex that follows (precedes) `point` by `newPoint` and restore the
    // canonical order (v1 leftmost as far as strict X comparisons tell). Vertices only:
    // callers set all three links afterwards. A `point` the record lacks is logged and
    // nothing changes.
    void setNextPoint(int point, int newPoint, const TriangulationPointsBuffer& pb);
    void setPreviousPoint(int point, int newPoint, const TriangulationPointsBuffer& pb);

    // Hull edits of the merge. removeNext/removePrevious remove the hull-side edge of the
    // next (previous) ghost with the triangle behind it; connectWithNext/connectWithPrevious
    // close the hull corner at this ghost (at the previous one) into a triangle and return
    // the new base ghost.
    void removeNext(const TriangulationPointsBuffer& pb);
    void removePrevious(const TriangulationPointsBuffer& pb);
    TriangleData* connectWithNext(const TriangulationPointsBuffer& pb);
    TriangleData* connectWithPrevious(const TriangulationPointsBuffer& pb);

    int v1;
    int v2;
    int v3;
    TriangleData* n1; // across the edge opposite v1
    TriangleData* n2;
    TriangleData* n3;
};

using TriangleChunks = QList<QVector<TriangleData>>;

Q_DECLARE_METATYPE(TriangleData)
Q_DECLARE_METATYPE(TriangleChunks)
