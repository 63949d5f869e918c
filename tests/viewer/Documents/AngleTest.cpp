/*
 * Drives an angle item through its editing stages and checks the points, value and label it
 * derives. A measuring edit (vertex, horizontal, vertical or two-vector form) comes first and sets
 * the lines and the arc; the radius and text edits then work on that result, so their order
 * matters. The tests share a fixture with an orthographic camera and settings, and pass the
 * resulting view to each edit. The last ones check drawing and hit testing against a recording
 * engine.
 */
#include "DocumentTestSupport.h"

#include "Documents/DocItems/Angle.h"

#include <cmath>

namespace {
// Holds what an item needs before its first edit: a camera framing a 100 by 100 area in a 400 by
// 300 window, and the settings. The item is given the address of settings, so settings is declared
// before angle and is destroyed after it.
struct AngleStage {
    AngleStage()
    {
        camera.setProjection(CAMERA_PROJECTION_ORTHO);
        camera.zoomBoundingBox(SDoubleBBox{0, 0, 0, 100, 100, 10}, 400, 300);
        angle->setDefaultSettings(&settings);
    }
    // The default id is the number the item is created with; another id gives the same camera but
    // a view the item doesn't belong to.
    DocView view(int id = 1) const { return DocView(id, camera, 400, 300, camera.calculatePixelSize(400, 300)); }
    QString label() const { return angle->prepareTextToPrint(view()).text; }

    Camera camera;
    ItemsSettings settings;
    QSharedPointer<Angle> angle = QSharedPointer<Angle>::create(1);
};

// P1 is the vertex, with P0 10 units to its right and P2 10 units above it: two equal arms at a
// right angle.
const CVector3d P0(60, 50, 0), P1(50, 50, 0), P2(50, 60, 0);
} // namespace

TEST(Angle, VertexFormRightAngleInsideAndOutside)
{
    AngleStage s;
    s.angle->edit({P0, P1, P2}, s.view());
    EXPECT_EQ(s.angle->linePoints, (QList<CVector3d>{P2, P1, P1, P0}));
    EXPECT_EQ(s.angle->shoulderPoints.size(), 101);

    // The point is 3 right and 3 up from the vertex, so it lies between the arms and gives a
    // radius of √18, about 4.24.
    s.angle->editRadiusPoint({53, 53, 0}, s.view());
    EXPECT_EQ(s.angle->bowPosition, Angle::AngleCompact);
    EXPECT_EQ(s.label(), QString::fromUtf8("90.00\u00B0"));
    EXPECT_NEAR(s.angle->radiusLenght, std::sqrt(18.0), 1e-9);
    // From the arm toward P2 to the arm toward P0.
    const CVector3d first = s.angle->shoulderPoints.first(), last = s.angle->shoulderPoints.last();
    EXPECT_NEAR(first.m_X, 50.0, 1e-9);
    EXPECT_GT(first.m_Y, 50.0);
    EXPECT_NEAR(last.m_Y, 50.0, 1e-9);
    EXPECT_GT(last.m_X, 50.0);

    // On the far side of the vertex the arc goes the other way round, and the value becomes 360 -
    // 90 = 270.
    s.angle->editRadiusPoint({45, 45, 0}, s.view());
    EXPECT_EQ(s.angle->bowPosition, Angle::AngleUncompact);
    EXPECT_EQ(s.label(), QString::fromUtf8("270.00\u00B0"));
    // The long way round passes the pointer's side.
    const CVector3d middle = s.angle->shoulderPoints[s.angle->shoulderPoints.size() / 2];
    EXPECT_LT(middle.m_X, 50.0);
    EXPECT_LT(middle.m_Y, 50.0);

    // A radius point farther than the arms gives an arc of the arm's length.
    s.angle->editRadiusPoint({80, 80, 0}, s.view());
    // The pointer is about 42.4 from the vertex, but the radius stops at the arm length of 10.
    EXPECT_NEAR(s.angle->radiusLenght, 10.0, 1e-9);
}

TEST(Angle, HorizontalFormOfALineRisingAtThirtyDegrees)
{
    AngleStage s;
    const CVector3d end(50 + 20 * std::cos(M_PI / 6), 50 + 20 * std::sin(M_PI / 6), 0);
    s.angle->editHorizontalMeasure({P1, end, P1}, s.view());
    EXPECT_NEAR(s.angle->angleValue, 30.0, 1e-9);
    // The reference line is 0.3 of the line; the arc a quarter of it, down to the horizontal.
    EXPECT_NEAR((s.angle->linePoints[0] - P1).GetLength(), 6.0, 1e-9);
    EXPECT_NEAR(s.angle->linePoints[0].m_Y, 50.0, 1e-9);
    EXPECT_EQ(s.angle->shoulderPoints.size(), 21);
    EXPECT_NEAR((s.angle->shoulderPoints.first() - P1).GetLength(), 5.0, 1e-9);
    EXPECT_NEAR(s.angle->shoulderPoints.last().m_Y, 50.0, 1e-9);
    EXPECT_GT(s.angle->shoulderPoints.last().m_X, 50.0);

    s.angle->editHorizontalRadius({58, 51, 0}, s.view());
    // The pointer is 8 right and 1 up from the vertex, so r is √65, about 8.06. The reference line
    // is stretched to 1.2 r to reach past the arc, while the angle stays at 30.
    const double r = std::hypot(8.0, 1.0);
    EXPECT_NEAR(s.angle->radiusLenght, r, 1e-9);
    EXPECT_NEAR((s.angle->linePoints[0] - P1).GetLength(), 1.2 * r, 1e-9);
    EXPECT_NEAR(s.angle->angleValue, 30.0, 1e-9);
}

TEST(Angle, VerticalFormOfALineLeaningRightIsNegative)
{
    AngleStage s;
    // Set after the item got its settings, and still effective: the label takes the number of
    // decimals from the shared object.
    s.settings.decimalPlaces = 0;
    // The line leans 20 degrees to the right of the vertical. The vertical reference is 0.3 × 20 =
    // 6 long and ends at (50, 56), which this form keeps in linePoints[3].
    const CVector3d end(50 + 20 * std::sin(M_PI / 9), 50 + 20 * std::cos(M_PI / 9), 0);
    s.angle->editVerticalMeasure({P1, end, P1}, s.view());
    EXPECT_EQ(s.label(), QString::fromUtf8("-20\u00B0"));
    EXPECT_NEAR(s.angle->linePoints[3].m_X, 50.0, 1e-9);
    EXPECT_NEAR(s.angle->linePoints[3].m_Y, 56.0, 1e-9);
}

// The first two points form one vector and the last two the other. With both along +x the angle is
// 0, so there is no arc for a radius point to reshape and the edit must change nothing.
TEST(Angle, TwoVectorsPointingTheSameWayLeaveTheRadiusStageUnchanged)
{
    AngleStage s;
    s.angle->editTwoVectors({{10, 10, 0}, {30, 10, 0}, {10, 20, 0}, {40, 20, 0}}, s.view());
    EXPECT_NEAR(s.angle->angleValue, 0.0, 1e-9);
    const QList<CVector3d> arc = s.angle->shoulderPoints;
    s.angle->editRadiusPoint({20, 15, 0}, s.view());
    EXPECT_EQ(s.angle->shoulderPoints, arc);
    EXPECT_NEAR(s.angle->angleValue, 0.0, 1e-9);

    // Crossing vectors: the angle between them, unsigned.
    s.angle->editTwoVectors({{10, 10, 0}, {30, 10, 0}, {10, 20, 0}, {20, 30, 0}}, s.view());
    EXPECT_NEAR(s.angle->angleValue, 45.0, 1e-9);
}

// The arms are 40 and 10 long. The text point asked for is 150 above the vertex, so it is drawn
// back along the same direction to 40, at (50, 90).
TEST(Angle, LabelStaysWithinTheLongerArmAndAnItemTextReplacesTheValue)
{
    AngleStage s;
    s.angle->edit({{90, 50, 0}, P1, P2}, s.view());
    s.angle->editTextPoint({50, 200, 0}, s.view());
    EXPECT_NEAR((s.angle->textPoint - P1).GetLength(), 40.0, 1e-9);
    EXPECT_NEAR(s.angle->textPoint.m_X, 50.0, 1e-9);
    EXPECT_NEAR(s.angle->textRotation, -90.0, 1e-9);
    s.angle->setText("alpha");
    EXPECT_EQ(s.label(), QString("alpha"));
}

TEST(Angle, TinyRadiiAndIncompleteItemsStayDrawable)
{
    AngleStage s;
    // Arms far shorter than an arrowhead: the arc still has at least one finite step.
    s.angle->edit({{50.1, 50, 0}, P1, {50, 50.1, 0}}, s.view());
    s.angle->editRadiusPoint({50.01, 50.01, 0}, s.view());
    // Without this the loop below would pass on an empty arc.
    ASSERT_GE(s.angle->shoulderPoints.size(), 2);
    for (const CVector3d& p : s.angle->shoulderPoints)
        EXPECT_TRUE(std::isfinite(p.m_X) && std::isfinite(p.m_Y));

    RecordingRenderingEngine engine;
    Angle incomplete(1);
    incomplete.setDefaultSettings(&s.settings);
    // Two points where a complete item has four: nothing may be drawn, and even the vertex itself
    // is no hit.
    incomplete.linePoints = {P0, P1};
    incomplete.render(engine, s.view());
    EXPECT_TRUE(engine.draws.empty());
    EXPECT_FALSE(incomplete.checkHit(P1, s.view()));
}

TEST(Angle, DrawsArmsArcHeadsAndLabelAndIsHitOnlyWhereVisible)
{
    AngleStage s;
    s.angle->edit({P0, P1, P2}, s.view());
    s.angle->editRadiusPoint({53, 53, 0}, s.view());
    s.angle->editTextPoint({55, 55, 0}, s.view());
    RecordingRenderingEngine engine;
    s.angle->render(engine, s.view());
    EXPECT_EQ(engine.drawsOf(RecordingRenderingEngine::Lines).size(), 2u);
    EXPECT_EQ(engine.drawsOf(RecordingRenderingEngine::Lines)[0].count, 2);
    EXPECT_EQ(engine.drawsOf(RecordingRenderingEngine::Triangles).size(), 2u);
    ASSERT_EQ(engine.texts.size(), 1);
    EXPECT_EQ(engine.texts[0].alignment, TextToPrint::CenterBottom);

    // The point is 0.01 off the arm from P1 to P0. It then misses twice, in a view with another id
    // and once the item is hidden, though the geometry is the same.
    EXPECT_TRUE(s.angle->checkHit({55, 50.01, 0}, s.view()));
    EXPECT_FALSE(s.angle->checkHit({55, 50.01, 0}, s.view(2)));
    s.angle->setVisibility(false);
    EXPECT_FALSE(s.angle->checkHit({55, 50.01, 0}, s.view()));
}
