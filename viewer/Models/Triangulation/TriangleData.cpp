#include "Models/Triangulation/TriangleData.h"

#include "Models/Triangulation/TriangulationPointsBuffer.h"

#include <QDebug>

void TriangleData::moveClockwise()
{
    const int t = v3;
    v3 = v2;
    v2 = v1;
    v1 = t;
}

void TriangleData::moveCounterClockwise()
{
    const int t = v1;
    v1 = v2;
    v2 = v3;
    v3 = t;
}

// After v1 was replaced: bring the point at infinity off v1, or the leftmost vertex to v1.
void TriangleData::normaliseAfterFirstChange(const TriangulationPointsBuffer& pb)
{
    if (v1 == invalidIdFlag) {
        if (pb.getX(v2) < pb.getX(v3))
            moveCounterClockwise();
        else
            moveClockwise();
    } else if (v2 == invalidIdFlag) {
        if (pb.getX(v1) > pb.getX(v3))
            moveClockwise();
    } else if (v3 == invalidIdFlag) {
        if (pb.getX(v1) > pb.getX(v2))
            moveCounterClockwise();
    } else if (pb.getX(v1) > pb.getX(v2) || pb.getX(v1) > pb.getX(v3)) {
        if (pb.getX(v2) < pb.getX(v3))
            moveCounterClockwise();
        else
            moveClockwise();
    }
}

void TriangleData::setNextPoint(int point, int newPoint, const TriangulationPointsBuffer& pb)
{
    if (point == v3) {
        v1 = newPoint;
        normaliseAfterFirstChange(pb);
    } else if (point == v2) {
        v3 = newPoint;
        if (v3 != invalidIdFlag && pb.getX(v3) < pb.getX(v1))
            moveClockwise();
    } else if (point == v1) {
        v2 = newPoint;
        if (v2 != invalidIdFlag && pb.getX(v2) < pb.getX(v1))
            moveCounterClockwise();
    } else {
        qDebug() << "TriangleData::setNextPoint error - triangle do not contain previous point";
    }
}

void TriangleData::setPreviousPoint(int point, int newPoint, const TriangulationPointsBuffer& pb)
{
    if (point == v2) {
        v1 = newPoint;
        normaliseAfterFirstChange(pb);
    } else if (point == v1) {
        v3 = newPoint;
        if (v3 != invalidIdFlag && pb.getX(v3) < pb.getX(v1))
            moveClockwise();
    } else if (point == v3) {
        v2 = newPoint;
        if (v2 != invalidIdFlag && pb.getX(v2) < pb.getX(v1))
            moveCounterClockwise();
    } else {
        qDebug() << "TriangleData::setNextPoint error - triangle do not contain next point";
    }
}

// g is a ghost beside the base ghost: its hull edge a-b goes together with the triangle t
// behind it, and g takes t's far vertex o into the hull (edges a-o and o-b).
void TriangleData::removeEdge(TriangleData* g, const TriangulationPointsBuffer& pb)
{
    TriangleData* t = g->internal();
    const int a = g->previousPoint();
    const int b = g->nextPoint();
    const int o = t->previousPoint(a);
    TriangleData* m1 = t->getNeighbour(a);
    TriangleData* m2 = t->getNeighbour(b);
    TriangleData* gp = g->previous();
    TriangleData* gn = g->next();

    g->setNextPoint(invalidIdFlag, o, pb);
    t->setNextPoint(o, invalidIdFlag, pb);

    g->setNext(t);
    g->setPrevious(gp);
    g->setNeighbour(invalidIdFlag, m2);

    t->setNext(gn);
    t->setPrevious(g);
    t->setNeighbour(invalidIdFlag, m1);

    m2->setNeighbour(m2->nextPoint(o), g);
    gp->setNext(g);
    gn->setPrevious(t);
}

// g is the ghost of hull edge p1-p2, its next d the ghost of p2-p3: joins p1 to p3, g
// becoming the real triangle (p1, p3, p2) and d the ghost of the new hull edge p1-p3.
TriangleData* TriangleData::createEdgeCW(TriangleData* g, const TriangulationPointsBuffer& pb)
{
    TriangleData* d = g->next();
    const int p1 = g->previousPoint();
    const int p2 = g->nextPoint();
    const int p3 = d->nextPoint();
    TriangleData* a = g->internal();
    TriangleData* e = g->previous();
    TriangleData* b = d->internal();
    TriangleData* f = d->next();

    b->setNeighbour(b->nextPoint(p3), g);

    g->setNextPoint(p1, p3, pb);
    g->setNeighbour(p1, b);
    g->setNeighbour(p2, d);
    g->setNeighbour(p3, a);

    d->setPreviousPoint(invalidIdFlag, p1, pb);
    d->setNeighbour(invalidIdFlag, g);
    d->setNeighbour(p1, f);
    d->setNeighbour(p3, e);

    e->setNext(d);
    f->setPrevious(d);
    return d;
}

void TriangleData::removeNext(const TriangulationPointsBuffer& pb) { removeEdge(next(), pb); }

void TriangleData::removePrevious(const TriangulationPointsBuffer& pb) { removeEdge(previous(), pb); }

TriangleData* TriangleData::connectWithNext(const TriangulationPointsBuffer& pb) { return createEdgeCW(this, pb); }

TriangleData* TriangleData::connectWithPrevious(const TriangulationPointsBuffer& pb)
{
    return createEdgeCW(previous(), pb);
}
