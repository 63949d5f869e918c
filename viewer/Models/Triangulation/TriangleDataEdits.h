#pragma once
// The vertex and hull edits of TriangleData, inline for the merge's loops (TriangleData's
// members forward to these). X is read from the points' X and Y array in x-order (two
// doubles a point), as TriangulationPointsBuffer::getXY hands it out. Include only from
// this library's sources.
#include "Models/Triangulation/TriangleData.h"

namespace trrecords {

constexpr int kInvalid = TriangleData::invalidIdFlag;

inline double xOf(const double* xy, int p) { return xy[2 * ptrdiff_t(p)]; }

inline void moveClockwise(TriangleData& t)
{
    const int v = t.v3;
    t.v3 = t.v2;
    t.v2 = t.v1;
    t.v1 = v;
}

inline void moveCounterClockwise(TriangleData& t)
{
    const int v = t.v1;
    t.v1 = t.v2;
    t.v2 = t.v3;
    t.v3 = v;
}

// After v1 was replaced: bring the point at infinity off v1, or the leftmost vertex to v1.
inline void normaliseAfterFirstChange(TriangleData& t, const double* xy)
{
    if (t.v1 == kInvalid) {
        if (xOf(xy, t.v2) < xOf(xy, t.v3))
            moveCounterClockwise(t);
        else
            moveClockwise(t);
    } else if (t.v2 == kInvalid) {
        if (xOf(xy, t.v1) > xOf(xy, t.v3))
            moveClockwise(t);
    } else if (t.v3 == kInvalid) {
        if (xOf(xy, t.v1) > xOf(xy, t.v2))
            moveCounterClockwise(t);
    } else if (xOf(xy, t.v1) > xOf(xy, t.v2) || xOf(xy, t.v1) > xOf(xy, t.v3)) {
        if (xOf(xy, t.v2) < xOf(xy, t.v3))
            moveCounterClockwise(t);
        else
            moveClockwise(t);
    }
}

// Replaces vertex 1, 2 or 3 by newPoint and restores the canonical order.
inline void replaceVertex(TriangleData& t, int vertex, int newPoint, const double* xy)
{
    if (vertex == 1) {
        t.v1 = newPoint;
        normaliseAfterFirstChange(t, xy);
    } else if (vertex == 3) {
        t.v3 = newPoint;
        if (t.v3 != kInvalid && xOf(xy, t.v3) < xOf(xy, t.v1))
            moveClockwise(t);
    } else {
        t.v2 = newPoint;
        if (t.v2 != kInvalid && xOf(xy, t.v2) < xOf(xy, t.v1))
            moveCounterClockwise(t);
    }
}

// Replace the vertex that follows (precedes) `point`; false when the record lacks it.
inline bool setNextPoint(TriangleData& t, int point, int newPoint, const double* xy)
{
    const int vertex = point == t.v3 ? 1 : (point == t.v2 ? 3 : (point == t.v1 ? 2 : 0));
    if (vertex != 0)
        replaceVertex(t, vertex, newPoint, xy);
    return vertex != 0;
}

inline bool setPreviousPoint(TriangleData& t, int point, int newPoint, const double* xy)
{
    const int vertex = point == t.v2 ? 1 : (point == t.v1 ? 3 : (point == t.v3 ? 2 : 0));
    if (vertex != 0)
        replaceVertex(t, vertex, newPoint, xy);
    return vertex != 0;
}

// A ghost's links by its form: next, previous and the inner record across its hull edge.
inline void setGhostLinks(TriangleData* g, TriangleData* next, TriangleData* previous, TriangleData* internal)
{
    if (g->v2 == kInvalid) {
        g->n1 = next;
        g->n2 = internal;
        g->n3 = previous;
    } else {
        g->n1 = previous;
        g->n2 = next;
        g->n3 = internal;
    }
}

// g is a ghost beside the base ghost: its hull edge a-b goes together with the triangle t
// behind it, and g takes t's far vertex o into the hull (edges a-o and o-b). t holds o, a
// and b in this cyclic order.
inline void removeEdge(TriangleData* g, const double* xy)
{
    TriangleData* t = g->internal();
    const int a = g->previousPoint();
    int o;
    int aVertex; // a's place in t (a follows o)
    TriangleData* m1; // across o-b
    TriangleData* m2; // across a-o
    if (t->v1 == a) {
        o = t->v3;
        aVertex = 1;
        m1 = t->n1;
        m2 = t->n2;
    } else if (t->v2 == a) {
        o = t->v1;
        aVertex = 2;
        m1 = t->n2;
        m2 = t->n3;
    } else {
        o = t->v2;
        aVertex = 3;
        m1 = t->n3;
        m2 = t->n1;
    }
    TriangleData* gp = g->previous();
    TriangleData* gn = g->next();

    // In g, o takes the place of b, which follows the point at infinity (v3 in the first
    // ghost form, v1 in the second); in t, a (which follows o) becomes the point at
    // infinity. The places are known, so the vertices are not searched.
    if (g->v2 == kInvalid)
        replaceVertex(*g, 3, o, xy);
    else
        replaceVertex(*g, 1, o, xy);
    replaceVertex(*t, aVertex, kInvalid, xy);
    setGhostLinks(g, t, gp, m2);
    setGhostLinks(t, gn, g, m1);

    m2->setNeighbour(m2->nextPoint(o), g);
    gp->setNext(g);
    gn->setPrevious(t);
}

// g is the ghost of hull edge p1-p2, its next d the ghost of p2-p3: joins p1 to p3, g
// becoming the real triangle (p1, p3, p2) and d the ghost of the new hull edge p1-p3.
inline TriangleData* createEdgeCW(TriangleData* g, const double* xy)
{
    TriangleData* d = g->next();
    const int p1 = g->previousPoint();
    const int p3 = d->nextPoint();
    TriangleData* a = g->internal();
    TriangleData* e = g->previous();
    TriangleData* b = d->internal();
    TriangleData* f = d->next();

    b->setNeighbour(b->nextPoint(p3), g);

    // p3 takes the place of the point at infinity, which follows p1 in g (v2 in the first
    // ghost form, v3 in the second). Across p1 lies b, across p2 d, across p3 a, whichever
    // vertex the order puts first.
    if (g->v2 == kInvalid)
        replaceVertex(*g, 2, p3, xy);
    else
        replaceVertex(*g, 3, p3, xy);
    if (g->v1 == p1) {
        g->n1 = b;
        g->n2 = a;
        g->n3 = d;
    } else if (g->v1 == p3) {
        g->n1 = a;
        g->n2 = d;
        g->n3 = b;
    } else {
        g->n1 = d;
        g->n2 = b;
        g->n3 = a;
    }

    // p1 takes the place of p2, which precedes the point at infinity in d.
    if (d->v2 == kInvalid)
        replaceVertex(*d, 1, p1, xy);
    else
        replaceVertex(*d, 2, p1, xy);
    setGhostLinks(d, f, e, g);

    e->setNext(d);
    f->setPrevious(d);
    return d;
}

} // namespace trrecords
