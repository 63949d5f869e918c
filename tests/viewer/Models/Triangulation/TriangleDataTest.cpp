/*
 * Pins down how TriangleData stores a triangle: three vertex identifiers, the neighbour slots n1
 * to n3 paired with them, and a flag value that stands for infinity in ghost triangles. Hand-built
 * triangles go through the accessors, rotations and vertex replacements and are compared slot by
 * slot. The replacements and the factory also take a point buffer, whose X order is built
 * beforehand.
 */
#include "Models/Triangulation/TriangleData.h"

#include "Models/Triangulation/TrianglesFactory.h"
#include "Models/Triangulation/TriangulationPointsBuffer.h"

#include <gtest/gtest.h>

#include <array>

namespace {

constexpr int I = TriangleData::invalidIdFlag;

// Identifiers 0 .. 4 at X 0 .. 4 (Y alternating), so that X order equals identifier order.
TriangulationPointsBuffer fivePoints()
{
    TriangulationPointsBuffer pb;
    // Every X differs, so no two points merge and Y never has to settle the order.
    for (int i = 0; i < 5; ++i)
        pb.addPoint(CVector3d(i, i % 2, 0), SRGBA(0, 0, 0, 255));
    pb.createXOrder();
    return pb;
}

std::array<int, 3> vertices(const TriangleData& t) { return {t.v1, t.v2, t.v3}; }

// The slot holding infinity decides the roles: internal() is the neighbour in that same slot,
// next() the one in the slot before it and previous() the one after, counted cyclically. With
// infinity in v3 the count wraps, so previous() is n1 and nextPoint() is v1.
TEST(TriangleData, RolesOfTheTwoGhostForms)
{
    TriangleData a, b, c;
    TriangleData first(1, I, 3);
    first.n1 = &a;
    first.n2 = &b;
    first.n3 = &c;
    EXPECT_EQ(first.next(), &a);
    EXPECT_EQ(first.internal(), &b);
    EXPECT_EQ(first.previous(), &c);
    EXPECT_EQ(first.previousPoint(), 1);
    EXPECT_EQ(first.nextPoint(), 3);

    TriangleData second(1, 3, I);
    second.n1 = &a;
    second.n2 = &b;
    second.n3 = &c;
    EXPECT_EQ(second.previous(), &a);
    EXPECT_EQ(second.next(), &b);
    EXPECT_EQ(second.internal(), &c);
    EXPECT_EQ(second.nextPoint(), 1);
    EXPECT_EQ(second.previousPoint(), 3);
    second.setNext(&c);
    second.setPrevious(&b);
    EXPECT_EQ(second.n2, &c);
    EXPECT_EQ(second.n1, &b);
    EXPECT_TRUE(first.isGhostTriangle());
    EXPECT_TRUE(second.isGhostTriangle());
    EXPECT_FALSE(TriangleData(1, 2, 3).isGhostTriangle());
}

TEST(TriangleData, VertexRelativeAccessorsFallBackToV2AndN1)
{
    TriangleData a, b, c;
    TriangleData t(4, 5, 6);
    t.n1 = &a;
    t.n2 = &b;
    t.n3 = &c;
    EXPECT_EQ(t.nextPoint(4), 5);
    EXPECT_EQ(t.nextPoint(5), 6);
    EXPECT_EQ(t.nextPoint(6), 4);
    EXPECT_EQ(t.previousPoint(4), 6);
    EXPECT_EQ(t.previousPoint(5), 4);
    // A vertex the triangle does not hold is answered as if it were v1, with no sign of the miss,
    // so callers must know that the vertex belongs to the triangle.
    EXPECT_EQ(t.nextPoint(99), 5);
    EXPECT_EQ(t.getNeighbour(99), &a);
    EXPECT_EQ(t.getNeighbour(6), &c);
    t.setNeighbour(5, &c);
    EXPECT_EQ(t.n2, &c);
}

// After a rotation n1 stays put while another vertex stands in v1, so restoring the pairing of
// neighbours and vertices is left to the caller.
TEST(TriangleData, RotationsPermuteVerticesOnly)
{
    TriangleData a;
    TriangleData t(1, 2, 3);
    t.n1 = t.n2 = t.n3 = nullptr;
    t.n1 = &a;
    t.moveClockwise();
    EXPECT_EQ(vertices(t), (std::array<int, 3>{3, 1, 2}));
    t.moveCounterClockwise();
    t.moveCounterClockwise();
    EXPECT_EQ(vertices(t), (std::array<int, 3>{2, 3, 1}));
    EXPECT_EQ(t.n1, &a);
}

// The vertex after (or before) the given one is replaced, then the triple is rotated until its
// leftmost point is first, which keeps the winding. Putting 4 after 3 in (1, 2, 3) gives (4, 2,
// 3), stored as (2, 3, 4).
TEST(TriangleData, SetNextAndPreviousPointKeepTheLeftmostVertexFirst)
{
    const TriangulationPointsBuffer pb = fivePoints();
    struct Case {
        const char* name;
        std::array<int, 3> before;
        bool next; // setNextPoint, else setPreviousPoint
        int point;
        int newPoint;
        std::array<int, 3> after;
    };
    const Case cases[] = {
        {"ghost takes a right point", {1, I, 3}, true, I, 4, {1, I, 4}},
        {"ghost takes a left point", {1, I, 3}, true, I, 0, {0, 1, I}},
        {"triangle closes a ghost", {1, I, 3}, true, 1, 2, {1, 2, 3}},
        {"first vertex replaced by a right one", {1, 2, 3}, true, 3, 4, {2, 3, 4}},
        {"infinity put first moves off v1", {1, 2, 3}, true, 3, I, {2, 3, I}},
        {"previous of infinity", {1, I, 3}, false, I, 0, {0, I, 3}},
        {"previous of v1 replaced by a left point", {2, 3, 4}, false, 2, 0, {0, 2, 3}},
        {"point not held changes nothing", {1, 2, 3}, true, 0, 4, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        TriangleData t(c.before[0], c.before[1], c.before[2]);
        if (c.next)
            t.setNextPoint(c.point, c.newPoint, pb);
        else
            t.setPreviousPoint(c.point, c.newPoint, pb);
        EXPECT_EQ(vertices(t), c.after) << c.name;
    }
}

TEST(TriangleData, InternalPointOfATwoPointEdgeIsInfinity)
{
    const TriangulationPointsBuffer pb = fivePoints();
    TrianglesFactory factory(&pb);
    factory.reserve(2);
    TriangleData* base = factory.createEdge(1, 2);
    EXPECT_EQ(base->internalPoint(), I);
    EXPECT_EQ(base->internal()->internalPoint(), I);
}

} // namespace
