#include "Cameras/Camera.h"
#include "PointsSelection/LineArea.h"
#include "PointsSelection/RectArea.h"
#include "PointsSelection/ShapeArea.h"
#include "VelkorGeometry/GeometricProc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {
// Looking straight down from z = 100: camera x, y are global x, y; camera z is global z - 100.
Camera topCamera(CameraProjectionType projection = CAMERA_PROJECTION_ORTHO)
{
    Camera camera;
    camera.setProjection(projection);
    camera.setCamera(CVector3d(0, 0, 100), CVector3d(0, 0, -1), CVector3d(0, 1, 0));
    return camera;
}

bool contains(const SelectionArea& area, double x, double y, double z = 0.0)
{
    const float p[3] = {float(x), float(y), float(z)};
    return area.containsPoint(p);
}

const CVector3d kOrigin(1000.0, 2000.0, 50.0);

// The even-odd rule over every outline piece of a polygon, camera x and y.
bool everyPieceContains(const ShapeArea& area, double px, double py)
{
    bool inside = false;
    for (const auto& [a, b] : area.outlinePieces())
        if ((b.m_Y > py) != (a.m_Y > py) && px < (a.m_X - b.m_X) * (py - b.m_Y) / (a.m_Y - b.m_Y) + b.m_X)
            inside = !inside;
    return inside;
}
} // namespace

TEST(RectArea, SameRectangleWhicheverWayItIsDragged)
{
    const Camera camera = topCamera();
    const QList<QPair<CVector3d, CVector3d>> drags = {
        {CVector3d(0, 10, 0), CVector3d(20, 0, 0)},   // left upper to right lower
        {CVector3d(20, 0, 0), CVector3d(0, 10, 0)},   // right lower to left upper
        {CVector3d(20, 10, 0), CVector3d(0, 0, -5)},  // right to left, depths differ
        {CVector3d(0, 0, 3), CVector3d(20, 10, 0)}};  // bottom to top
    const QList<QPair<CVector3d, bool>> points = {
        {CVector3d(5, 5, 0), true},     {CVector3d(0, 0, 0), true},      // corner: edges count
        {CVector3d(20, 10, 0), true},   {CVector3d(10, 10, 0), true},    // on the top edge
        {CVector3d(10, 5, -1e4), true}, {CVector3d(10, 5, 1e4), true},   // any depth
        {CVector3d(-0.01, 5, 0), false}, {CVector3d(20.01, 5, 0), false},
        {CVector3d(10, 10.01, 0), false}, {CVector3d(10, -0.01, 0), false}};
    for (const auto& drag : drags) {
        const RectArea area(drag.first, drag.second, camera, kOrigin);
        for (const auto& p : points)
            EXPECT_EQ(contains(area, p.first.m_X, p.first.m_Y, p.first.m_Z), p.second)
                << p.first.m_X << " " << p.first.m_Y << " " << p.first.m_Z;
        // The bounding planes hold the same rectangle in absolute coordinates.
        EXPECT_TRUE(GeometricProc::PointInsidePlanes(CVector3d(5, 5, 0) + kOrigin, area.getBoundingPlanes()));
        EXPECT_FALSE(GeometricProc::PointInsidePlanes(CVector3d(5, 5, 0), area.getBoundingPlanes()));
    }
}

TEST(SelectionAreas, RefuseAViewThatIsNotOrthographic)
{
    // In perspective the rectangle would have no planes and select every point of every cloud.
    for (CameraProjectionType projection : {CAMERA_PROJECTION_PERSPECTIVE, CAMERA_PROJECTION_STEREO}) {
        const Camera camera = topCamera(projection);
        EXPECT_THROW(RectArea(CVector3d(0, 0, 0), CVector3d(1, 1, 0), camera, kOrigin), std::invalid_argument);
        EXPECT_THROW(ShapeArea({CVector3d(0, 0, 0), CVector3d(1, 0, 0), CVector3d(1, 1, 0)}, camera, kOrigin),
                     std::invalid_argument);
        // The polyline does not depend on the projection.
        EXPECT_NO_THROW(LineArea({CVector3d(0, 0, 0), CVector3d(1, 0, 0)}, camera, kOrigin, true));
    }
}

TEST(ShapeArea, OutlineWithoutCrossingsKeepsItsEdges)
{
    const ShapeArea square({CVector3d(0, 0, 0), CVector3d(4, 0, 0), CVector3d(4, 4, 0), CVector3d(0, 4, 0)},
                           topCamera(), kOrigin);
    const auto pieces = square.outlinePieces();
    ASSERT_EQ(pieces.size(), 4);
    EXPECT_EQ(pieces[0].first, CVector2d(0, 0));
    EXPECT_EQ(pieces[0].second, CVector2d(4, 0));
    EXPECT_EQ(pieces[3].first, CVector2d(0, 4));
    EXPECT_EQ(pieces[3].second, CVector2d(0, 0));
    EXPECT_TRUE(contains(square, 2, 2, -300));
    EXPECT_FALSE(contains(square, 5, 2));
    EXPECT_TRUE(GeometricProc::PointInsidePlanes(CVector3d(2, 2, 0) + kOrigin, square.getBoundingPlanes()));
    EXPECT_FALSE(GeometricProc::PointInsidePlanes(CVector3d(5, 2, 0) + kOrigin, square.getBoundingPlanes()));
}

TEST(ShapeArea, FigureEightKeepsTheLobeOfTheFirstVertex)
{
    const ShapeArea eight({CVector3d(0, 0, 0), CVector3d(2, 2, 0), CVector3d(2, 0, 0), CVector3d(0, 2, 0)},
                          topCamera(), kOrigin);
    const auto pieces = eight.outlinePieces();
    ASSERT_EQ(pieces.size(), 3);
    EXPECT_EQ(pieces[0].first, CVector2d(0, 0));
    EXPECT_EQ(pieces[0].second, CVector2d(1, 1));
    EXPECT_EQ(pieces[1].first, CVector2d(1, 1));
    EXPECT_EQ(pieces[1].second, CVector2d(0, 2));
    EXPECT_EQ(pieces[2].first, CVector2d(0, 2));
    EXPECT_EQ(pieces[2].second, CVector2d(0, 0));
    EXPECT_TRUE(contains(eight, 0.5, 1));
    EXPECT_FALSE(contains(eight, 1.5, 0.9));
}

// The test by bands answers as the even-odd rule over every piece does: for a star, a figure
// eight and a ragged 60-vertex outline, on random points and on the vertices' own heights.
TEST(ShapeArea, BandsAnswerAsEveryPieceWould)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> along(-12.0, 12.0);
    QVector<CVector3d> star, ragged;
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 ? 3.0 : 10.0, a = i * M_PI / 5;
        star << CVector3d(r * std::cos(a), r * std::sin(a), 0);
    }
    for (int i = 0; i < 60; ++i) {
        const double r = 4.0 + 6.0 * std::abs(along(random)) / 12.0, a = i * M_PI / 30;
        ragged << CVector3d(r * std::cos(a), r * std::sin(a), 0);
    }
    const QVector<CVector3d> eight{CVector3d(0, 0, 0), CVector3d(8, 8, 0), CVector3d(8, 0, 0), CVector3d(0, 8, 0)};
    for (const QVector<CVector3d>& outline : {star, ragged, eight}) {
        const ShapeArea area(outline, topCamera(), kOrigin);
        const auto everyPiece = [&area](double px, double py) { return everyPieceContains(area, px, py); };
        std::vector<std::pair<float, float>> points;
        for (int i = 0; i < 20000; ++i)
            points.push_back({float(along(random)), float(along(random))});
        for (const CVector3d& v : outline)
            points.push_back({float(along(random)), float(v.m_Y)});
        int inside = 0;
        for (const auto& [x, y] : points) {
            ASSERT_EQ(contains(area, x, y), everyPiece(x, y)) << x << ", " << y;
            inside += contains(area, x, y);
        }
        EXPECT_GT(inside, 100);
    }
}

// Points on and next to the outline, where the grid hands the question to the pieces, and a
// lattice over the whole box answer as the even-odd rule over every piece does; a thin sliver
// (narrower than a cell of the grid) too.
TEST(ShapeArea, GridAnswersAsEveryPieceWould)
{
    QVector<CVector3d> star;
    for (int i = 0; i < 10; ++i) {
        const double r = i % 2 ? 3.0 : 10.0, a = i * M_PI / 5 + 0.1;
        star << CVector3d(r * std::cos(a), r * std::sin(a), 0);
    }
    const QVector<CVector3d> sliver{CVector3d(-10, 0, 0), CVector3d(10, 0.01, 0), CVector3d(10, 0.02, 0)};
    const QVector<CVector3d> eight{CVector3d(0, 0, 0), CVector3d(8, 8, 0), CVector3d(8, 0, 0), CVector3d(0, 8, 0)};
    for (const QVector<CVector3d>& outline : {star, sliver, eight}) {
        const ShapeArea area(outline, topCamera(), kOrigin);
        const auto everyPiece = [&area](double px, double py) { return everyPieceContains(area, px, py); };
        std::vector<std::pair<double, double>> points;
        for (const auto& [a, b] : area.outlinePieces())
            for (int i = 0; i <= 200; ++i) {
                const double t = i / 200.0, x = a.m_X + t * (b.m_X - a.m_X), y = a.m_Y + t * (b.m_Y - a.m_Y);
                for (const double d : {0.0, 1e-6, -1e-6, 1e-3, -1e-3, 0.05, -0.05})
                    points.push_back({x + d, y}), points.push_back({x, y + d});
            }
        for (int i = 0; i <= 400; ++i)
            for (int j = 0; j <= 400; ++j)
                points.push_back({-12.0 + 0.06 * i, -12.0 + 0.06 * j});
        int inside = 0;
        std::vector<float> coords;
        std::vector<int> places, expected;
        for (const auto& [x, y] : points) {
            ASSERT_EQ(contains(area, x, y), everyPiece(float(x), float(y))) << x << ", " << y;
            inside += contains(area, x, y);
            if (contains(area, x, y))
                expected.push_back(int(places.size()));
            places.push_back(int(places.size()));
            coords.insert(coords.end(), {float(x), float(y), 0.0f});
        }
        EXPECT_GT(inside, 10);
        // The test of a whole buffer keeps the same points.
        places.resize(size_t(area.keepContained(coords.data(), places.data(), int(places.size()))));
        EXPECT_EQ(places, expected);
    }
}

TEST(ShapeArea, TwoVerticesContainNothing)
{
    const ShapeArea line({CVector3d(0, 0, 0), CVector3d(4, 4, 0)}, topCamera(), kOrigin);
    EXPECT_FALSE(contains(line, 2, 2));
    EXPECT_FALSE(contains(line, 1, 2));
}

TEST(LineArea, SidesOfAPolyline)
{
    const Camera camera = topCamera();
    // A roof: up from (0, 0) to (5, 5), down to (10, 0).
    const QList<CVector3d> leftToRight = {CVector3d(0, 0, 0), CVector3d(5, 5, 0), CVector3d(10, 0, 0)};
    QList<CVector3d> rightToLeft = leftToRight;
    std::reverse(rightToLeft.begin(), rightToLeft.end());
    struct Case {
        const char* name;
        double x, y;
        bool under, over;
    };
    const Case cases[] = {
        {"below the first segment", 2, 1, true, false},
        {"above the first segment", 2, 3, false, true},
        {"below the second segment", 8, 1, true, false},
        {"above the roof top", 5, 6, false, true},
        {"on the line", 2.5, 2.5, false, false},
        {"before the first vertex", -1, -5, false, false},
        {"beyond the last vertex", 11, -5, false, false},
        {"on the last vertex's vertical", 10, -5, false, false},
    };
    for (bool reversed : {false, true}) {
        const QList<CVector3d>& line = reversed ? rightToLeft : leftToRight;
        const LineArea under(line, camera, kOrigin, true);
        const LineArea over(line, camera, kOrigin, false);
        for (const Case& c : cases) {
            if (reversed && std::string(c.name) == "on the last vertex's vertical")
                continue; // drawn the other way, that vertex is the first one
            EXPECT_EQ(contains(under, c.x, c.y, 40), c.under) << c.name;
            EXPECT_EQ(contains(over, c.x, c.y, -40), c.over) << c.name;
        }
        // Under lets through what lies below the highest vertex, over what lies above the lowest.
        EXPECT_TRUE(GeometricProc::PointInsidePlanes(CVector3d(5, 4.9, 0) + kOrigin, under.getBoundingPlanes()));
        EXPECT_FALSE(GeometricProc::PointInsidePlanes(CVector3d(5, 5.1, 0) + kOrigin, under.getBoundingPlanes()));
        EXPECT_FALSE(GeometricProc::PointInsidePlanes(CVector3d(5, -0.1, 0) + kOrigin, over.getBoundingPlanes()));
    }
}

TEST(LineArea, OneVertexIsRefused)
{
    try {
        LineArea area({CVector3d(0, 0, 0)}, topCamera(), kOrigin, true);
        FAIL() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "LineArea - not enough points");
    }
}
