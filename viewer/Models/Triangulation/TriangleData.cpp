/*
 * Gives the record its editing methods by forwarding them to the shared functions in trrecords,
 * which work on a bare array of coordinates instead of the points buffer. The replacing methods
 * only log when the given point is not in the record.
 */
#include "Models/Triangulation/TriangleData.h"

#include "Models/Triangulation/TriangleDataEdits.h"
#include "Models/Triangulation/TriangulationPointsBuffer.h"

#include <QDebug>

namespace {

// The address of the first point's coordinates serves as the start of the array; an empty buffer
// has no first point, hence null.
const double* xyOf(const TriangulationPointsBuffer& pb) { return pb.pointsCount() > 0 ? pb.getXY(0) : nullptr; }

} // namespace

void TriangleData::moveClockwise() { trrecords::moveClockwise(*this); }

void TriangleData::moveCounterClockwise() { trrecords::moveCounterClockwise(*this); }

void TriangleData::setNextPoint(int point, int newPoint, const TriangulationPointsBuffer& pb)
{
    if (!trrecords::setNextPoint(*this, point, newPoint, xyOf(pb)))
        qDebug() << "TriangleData::setNextPoint error - triangle do not contain previous point";
}

void TriangleData::setPreviousPoint(int point, int newPoint, const TriangulationPointsBuffer& pb)
{
    if (!trrecords::setPreviousPoint(*this, point, newPoint, xyOf(pb)))
        qDebug() << "TriangleData::setNextPoint error - triangle do not contain next point";
}

void TriangleData::removeNext(const TriangulationPointsBuffer& pb) { trrecords::removeEdge(next(), xyOf(pb)); }

void TriangleData::removePrevious(const TriangulationPointsBuffer& pb)
{
    trrecords::removeEdge(previous(), xyOf(pb));
}

TriangleData* TriangleData::connectWithNext(const TriangulationPointsBuffer& pb)
{
    return trrecords::createEdgeCW(this, xyOf(pb));
}

// The same step as connectWithNext, begun one ghost earlier in the ring, so that the corner closed
// is the one at the previous ghost.
TriangleData* TriangleData::connectWithPrevious(const TriangulationPointsBuffer& pb)
{
    return trrecords::createEdgeCW(previous(), xyOf(pb));
}
