/*
 * Hands out triangle records from chunks and builds the smallest triangulations of the recursion,
 * plus the edge that joins two hulls. A record is taken at nextFree; once that reaches filledEnd,
 * extend zeroes another block or opens a chunk. The builders create records first and link them
 * second, their ghosts (kInvalid as one vertex) forming a closed ring round the hull.
 */
#include "Models/Triangulation/TrianglesFactory.h"

#include "Models/Triangulation/LargePages.h"
#include "Models/Triangulation/TriangulatoionGeometricProc.h"
#include "Models/Triangulation/TriangulationPointsBuffer.h"

#include <algorithm>

namespace {
constexpr int kInvalid = TriangleData::invalidIdFlag;
// Records zeroed at a time: about 2.5 MB, a bit more than a large page.
constexpr qsizetype kZeroedBlock = qsizetype(1) << 16;

// n1, n2 and n3 lie opposite v1, v2 and v3, so a ghost's argument order follows its form: next,
// internal, previous with kInvalid in v2, but previous, next, internal with it in v3.
void link(TriangleData* t, TriangleData* a, TriangleData* b, TriangleData* c)
{
    t->n1 = a;
    t->n2 = b;
    t->n3 = c;
}
} // namespace

void TrianglesFactory::reserve(long trianglesCount)
{
    trianglesCount = std::max(trianglesCount, 1L);
    startChunk(trianglesCount);
    allocationStepSize = std::max(trianglesCount / 5, 1L);
}

void TrianglesFactory::populate(long trianglesCount)
{
    // A range of one point asks for 2 * 1 - 2 = 0 records and stops here.
    if (inUseTriangles.isEmpty() || trianglesCount <= 0)
        return;
    const TriangleData* roomEnd = inUseTriangles.last().constData() + lastChunkRoom;
    const long records = std::min<long>(trianglesCount, long(roomEnd - nextFree));
    if (records > 0)
        largepages::populate(nextFree, size_t(records) * sizeof(TriangleData));
}

void TrianglesFactory::startChunk(long size)
{
    // Must precede the append, because it trims whichever chunk is last.
    getAllTriangles(); // closes the last chunk at its records
    inUseTriangles.append(QVector<TriangleData>());
    QVector<TriangleData>& chunk = inUseTriangles.last();
    chunk.reserve(size);
    lastChunkRoom = size;
    largepages::advise(chunk.constData(), size_t(size) * sizeof(TriangleData));
    nextFree = filledEnd = chunk.data();
}

void TrianglesFactory::extend()
{
    if (inUseTriangles.isEmpty() || inUseTriangles.last().size() >= lastChunkRoom)
        startChunk(allocationStepSize);
    // Room for 100000 records is zeroed in two steps, 65536 and then 34464.
    QVector<TriangleData>& chunk = inUseTriangles.last();
    // Growing within the reserved room never moves the records.
    chunk.resize(std::min<qsizetype>(chunk.size() + kZeroedBlock, lastChunkRoom));
    filledEnd = chunk.data() + chunk.size();
}

const TriangleChunks& TrianglesFactory::getAllTriangles() const
{
    // Trimming leaves the size below lastChunkRoom, so a later extend carries on in the same chunk
    // at nextFree.
    if (nextFree != filledEnd) {
        QVector<TriangleData>& chunk = inUseTriangles.last();
        chunk.resize(nextFree - chunk.constData());
        filledEnd = nextFree;
    }
    return inUseTriangles;
}

double TrianglesFactory::y(int p) const { return pb->getXY(p)[1]; }

TriangleData* TrianglesFactory::createEdge(int p1, int p2)
{
    TriangleData* a = newTriangle(p1, p2, kInvalid);
    TriangleData* b = newTriangle(p1, kInvalid, p2);
    link(a, b, b, b);
    link(b, a, a, a);
    return y(p1) < y(p2) ? a : b;
}

TriangleData* TrianglesFactory::create2Edges(int p1, int p2, int p3)
{
    TriangleData* a = newTriangle(p1, p2, kInvalid);
    TriangleData* b = newTriangle(p1, kInvalid, p2);
    TriangleData* c = newTriangle(p2, p3, kInvalid);
    TriangleData* d = newTriangle(p2, kInvalid, p3);
    // Following next gives a, b, d, c and a again: along one side of the line and back along the
    // other.
    link(a, c, b, b);
    link(b, d, a, a);
    link(c, d, a, d);
    link(d, c, c, b);
    if (y(p1) < y(p2))
        return y(p3) < y(p1) ? d : a;
    return y(p3) < y(p2) ? d : c;
}

TriangleData* TrianglesFactory::createTriangle(int p1, int p2, int p3)
{
    int v1 = p1;
    int v2 = p2;
    int v3 = p3;
    // Only v2 and v3 may swap: v1 has to stay the leftmost point.
    if (!TriangulatoionGeometricProc::angleIsLessThan180Deg(pb->getXY(p1), pb->getXY(p3), pb->getXY(p2)))
        std::swap(v2, v3);
    TriangleData* t = newTriangle(v1, v2, v3);
    // The ghost of v2-v3 must also begin with its leftmost vertex, which decides its form and link
    // order.
    const bool firstForm = pb->getX(v2) < pb->getX(v3);
    TriangleData* g1 = firstForm ? newTriangle(v2, kInvalid, v3) : newTriangle(v3, v2, kInvalid);
    TriangleData* g2 = newTriangle(v1, v3, kInvalid);
    TriangleData* g3 = newTriangle(v1, kInvalid, v2);
    link(t, g1, g2, g3);
    if (firstForm)
        link(g1, g2, t, g3);
    else
        link(g1, g3, g2, t);
    link(g2, g1, g3, t);
    link(g3, g1, t, g2);
    // g1 arrives at v3, g2 at v1 and g3 at v2.
    if (y(v1) < y(v2))
        return y(v3) < y(v1) ? g1 : g2;
    return y(v3) < y(v2) ? g1 : g3;
}

TriangleData* TrianglesFactory::createConnectionEdge(TriangleData* lowLeft, TriangleData* lowRight)
{
    const int l = lowLeft->nextPoint();
    const int r = lowRight->nextPoint();
    // Read both before the setNext calls below overwrite them.
    TriangleData* leftNext = lowLeft->next();
    TriangleData* rightNext = lowRight->next();
    TriangleData* lower = newTriangle(l, r, kInvalid);
    TriangleData* upper = newTriangle(l, kInvalid, r);
    link(lower, lowRight, leftNext, upper);
    link(upper, rightNext, lower, lowLeft);
    lowLeft->setNext(upper);
    lowRight->setNext(lower);
    rightNext->setPrevious(upper);
    leftNext->setPrevious(lower);
    return lower;
}

void TrianglesFactory::deleteAllTriangles()
{
    inUseTriangles.clear();
    // Equal pointers send the next newTriangle to extend, which opens a new chunk.
    nextFree = filledEnd = nullptr;
    lastChunkRoom = 0;
}
