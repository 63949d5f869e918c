#include "Models/Triangulation/TriangulationWorker.h"

#include "Common/ScopedInfo.h"
#include "Models/Triangulation/TriangleDataEdits.h"
#include "Models/Triangulation/TrianglesFactory.h"
#include "Models/Triangulation/TriangulationPointsBuffer.h"
#include "Models/Triangulation/TriangulationPredicates.h"
#include "Models/Triangulation/TriangulationWorkersPool.h"

#include <QDebug>

#include <new>

namespace pred = trpredicates;

namespace {

// c lies strictly left of the ray a to b.
inline bool leftOf(const double* a, const double* b, const double* c) { return pred::orientationValue(a, b, c) > 0.0; }

// Right of the ray a to b, or on its line on the side of b.
inline bool rightOfOrAhead(const double* a, const double* b, const double* c)
{
    const double o = pred::orientationValue(a, b, c);
    return o < 0.0 || (o == 0.0 && pred::dotValue(a, b, c) > 0.0);
}

// Starts loading the records beside an inner triangle of the hull, which its removal
// relinks and the next candidate test reads, so that their cache misses overlap the
// circle test instead of following it.
inline void prefetchNeighbours(const TriangleData* t)
{
    __builtin_prefetch(t->n1);
    __builtin_prefetch(t->n2);
    __builtin_prefetch(t->n3);
}

} // namespace

TriangulationWorker::TriangulationWorker(TriangulationWorkersPool* pool) : workersPool(pool) {}

TriangulationWorker::~TriangulationWorker() { wait(); }

void TriangulationWorker::setPointsBuffer(const TriangulationPointsBuffer* pointsBuffer)
{
    pb = pointsBuffer;
    pointsXY = pointsBuffer->pointsCount() > 0 ? pointsBuffer->getXY(0) : nullptr;
    m_firstPointId = 0;
    m_pointsCount = pointsBuffer->pointsCount();
    trFactory = std::make_unique<TrianglesFactory>(pointsBuffer);
    const long count = m_pointsCount;
    const long workers = workersPool ? std::max<long>(workersPool->getAllWorkers().size(), 1) : 1;
    trFactory->reserve(2 * count / workers);
}

void TriangulationWorker::setPoints(int firstPointId, int pointsCount)
{
    m_firstPointId = firstPointId;
    m_pointsCount = pointsCount;
}

TriangleChunks TriangulationWorker::getTriangles() const
{
    return trFactory ? trFactory->getAllTriangles() : TriangleChunks();
}

void TriangulationWorker::clearMemory()
{
    if (trFactory)
        trFactory->deleteAllTriangles();
}

void TriangulationWorker::run()
{
    ScopedInfo info(QStringLiteral("TriangulationWorker::run()"), 0);
    baseTriangle = nullptr;
    try {
        // A range of k points makes 2k - 2 records, fewer when part of it goes to another
        // thread: their memory is taken in one go rather than a fault at a time.
        if (trFactory)
            trFactory->populate(2L * m_pointsCount - 2);
        baseTriangle = triangulatePoints(m_firstPointId, m_pointsCount);
    } catch (const std::bad_alloc&) {
        // The records of this range cannot be kept: the run ends without a result.
        qWarning() << "TriangulationWorker::run - out of memory triangulating" << m_pointsCount << "points";
        baseTriangle = nullptr;
        failed.store(true);
    }
    if (!stop.load())
        emit workerFinished();
}

TriangleData* TriangulationWorker::triangulatePoints(int first, int count)
{
    if (stop.load(std::memory_order_relaxed))
        return nullptr;
    if (count == 2)
        return trFactory->createEdge(first, first + 1);
    if (count == 3) {
        if (pred::orientation(xy(first), xy(first + 1), xy(first + 2)) == 0)
            return trFactory->create2Edges(first, first + 1, first + 2);
        return trFactory->createTriangle(first, first + 1, first + 2);
    }
    if (count < 2)
        return nullptr;
    if (stop.load(std::memory_order_relaxed))
        return nullptr;

    const int leftCount = count / 2;
    const int rightFirst = first + leftCount;
    const int rightCount = count / 2 + count % 2;
    TriangleData* left = nullptr;
    TriangleData* right = nullptr;
    TriangulationWorker* sub = (workersPool && count > kParallelThreshold) ? workersPool->getNextFreeWorker() : nullptr;
    if (sub) {
        sub->setPoints(rightFirst, rightCount);
        sub->prepareStart();
        sub->start();
        try {
            left = triangulatePoints(first, leftCount);
        } catch (...) {
            sub->stopWorking();
            sub->wait();
            workersPool->releaseWorker(sub);
            throw;
        }
        if (stop.load())
            sub->stopWorking();
        sub->wait();
        right = sub->getBaseTriangle();
        const bool subFailed = sub->hasFailed();
        workersPool->releaseWorker(sub);
        if (subFailed)
            throw std::bad_alloc();
    } else {
        left = triangulatePoints(first, leftCount);
        right = triangulatePoints(rightFirst, rightCount);
    }
    if (stop.load() || !left || !right)
        return nullptr;
    return mergeTriangles(left, right, 2L * count + 16);
}

TriangleData* TriangulationWorker::createInitialBaseLR(TriangleData* leftRoot, TriangleData* rightRoot,
                                                       long stepLimit)
{
    TriangleData* lowLeft = leftRoot;
    TriangleData* lowRight = rightRoot;
    bool leftForward = true;
    bool leftBackward = true;
    bool rightForward = true;
    bool rightBackward = true;
    bool finished = false;
    long counter = stepLimit;
    while (!finished && counter-- > 0) {
        const int l = lowLeft->nextPoint();
        const int r = lowRight->nextPoint();
        if (leftForward && rightOfOrAhead(xy(l), xy(r), xy(lowLeft->previousPoint()))) {
            lowLeft = lowLeft->previous();
            leftBackward = false;
            rightForward = rightBackward = true;
        } else if (leftBackward && leftOf(xy(lowLeft->next()->nextPoint()), xy(r), xy(l))) {
            lowLeft = lowLeft->next();
            leftForward = false;
            rightForward = rightBackward = true;
        } else if (rightForward && rightOfOrAhead(xy(r), xy(lowRight->next()->nextPoint()), xy(l))) {
            lowRight = lowRight->next();
            rightBackward = false;
            leftForward = leftBackward = true;
        } else if (rightBackward && leftOf(xy(lowRight->previousPoint()), xy(r), xy(l))) {
            lowRight = lowRight->previous();
            rightForward = false;
            leftForward = leftBackward = true;
        } else {
            finished = true;
        }
    }
    if (!finished)
        qCritical() << "TriangulationWorker::createInitialBaseLR - internal error: no lower tangent after"
                    << stepLimit << "steps";
    return trFactory->createConnectionEdge(lowLeft, lowRight);
}

TriangulationWorker::EndPoint TriangulationWorker::deleteBadTrianglesAndPickEndpoint(TriangleData* base)
{
    const int pl = base->previousPoint();
    const int pr = base->nextPoint();
    // Each candidate's turn is known from its test, so the circle tests need only the
    // in-circle sign: (pl, pr, c) turns as (pr, c, pl), and a collinear triple has no circle.
    __builtin_prefetch(base->previous()->internal());
    int rightCandidate = TriangleData::invalidIdFlag;
    for (;;) {
        TriangleData* next = base->next();
        __builtin_prefetch(next->internal());
        const int c = next->nextPoint();
        const double turn = pred::orientationValue(xy(pr), xy(c), xy(pl));
        if (!(turn > 0.0 || (turn == 0.0 && pred::dotValue(xy(pr), xy(c), xy(pl)) > 0.0)))
            break;
        const int s = next->internalPoint();
        prefetchNeighbours(next->internal());
        if (s == TriangleData::invalidIdFlag || turn == 0.0 || pred::inCircleValue(xy(pl), xy(pr), xy(c), xy(s)) <= 0.0) {
            rightCandidate = c;
            break;
        }
        trrecords::removeEdge(next, pointsXY);
    }
    int leftCandidate = TriangleData::invalidIdFlag;
    double leftTurn = 0.0;
    for (;;) {
        TriangleData* previous = base->previous();
        __builtin_prefetch(previous->internal());
        const int c = previous->previousPoint();
        const double turn = pred::orientationValue(xy(pl), xy(pr), xy(c));
        if (!(turn > 0.0 || (turn == 0.0 && pred::dotValue(xy(pl), xy(pr), xy(c)) > 0.0)))
            break;
        const int s = previous->internalPoint();
        prefetchNeighbours(previous->internal());
        // (pr, pl, c) turns against (pl, pr, c): inside its circle is a negative sign.
        if (s == TriangleData::invalidIdFlag || turn == 0.0 || pred::inCircleValue(xy(pr), xy(pl), xy(c), xy(s)) >= 0.0) {
            leftCandidate = c;
            leftTurn = turn;
            break;
        }
        trrecords::removeEdge(previous, pointsXY);
    }
    const bool hasRight = rightCandidate != TriangleData::invalidIdFlag;
    const bool hasLeft = leftCandidate != TriangleData::invalidIdFlag;
    if (hasRight && !hasLeft)
        return EP_RIGHT;
    if (hasLeft && !hasRight)
        return EP_LEFT;
    if (!hasLeft)
        return EP_NONE;
    // The right candidate strictly inside the circle of pr, pl and the left one wins; on it,
    // or without a circle, the left one does.
    if (leftTurn == 0.0)
        return EP_LEFT;
    return pred::inCircleValue(xy(pr), xy(pl), xy(leftCandidate), xy(rightCandidate)) < 0.0 ? EP_RIGHT : EP_LEFT;
}

TriangleData* TriangulationWorker::mergeTriangles(TriangleData* leftBase, TriangleData* rightBase, long stepLimit)
{
    TriangleData* initial = createInitialBaseLR(leftBase, rightBase, stepLimit);
    TriangleData* base = initial->internal();
    for (;;) {
        const EndPoint ep = deleteBadTrianglesAndPickEndpoint(base);
        if (ep == EP_LEFT)
            base = trrecords::createEdgeCW(base->previous(), pointsXY);
        else if (ep == EP_RIGHT)
            base = trrecords::createEdgeCW(base, pointsXY);
        else
            break;
    }
    return initial;
}
