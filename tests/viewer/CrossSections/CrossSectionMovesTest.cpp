// Moving and resizing the newest section of a view: what each operation does to the planes,
// the outline and the sizes, the destination camera following left and right, and which
// section moves.
#include "SectionTestSupport.h"

#include <functional>

namespace {

// The slab of SectionTest::defineAcross: x from 20 to 80, y from 45 to 55.
struct MoveCase {
    const char* name;
    std::function<void(CrossSectionManager&)> move;
    CVector3d inside, outside; // after the move
    CVector3d vertex0Shift;    // of vertex 0 (start cap, face at -N, y = 55)
    CVector3d vertex9Shift;    // of vertex 9 (end cap, face at +N, y = 45)
    // Changes of the full sizes. Each end or face takes half: a length change of 4 moves vertex 0
    // by -2 and vertex 9 by +2 in x.
    double lengthChange, widthChange;
};

// Each pair of probes lies close to faces that the move shifts. Longer by 4 gives x from 18 to 82,
// so 18.5 is in and 82.5 is out; Narrower by 4 gives y from 47 to 53, so 52.9 is in and 53.1 is
// out. The pushes move both vertices the same way, the resizes move them apart or together.
const MoveCase kMoves[] = {
    {"Forward", [](CrossSectionManager& m) { m.pushForwardCrossSection(2, 5); }, {50, 59, 0}, {50, 49, 0},
     {0, 5, 0}, {0, 5, 0}, 0, 0},
    {"Backward", [](CrossSectionManager& m) { m.pushBackwardCrossSection(2, 5); }, {50, 41, 0}, {50, 51, 0},
     {0, -5, 0}, {0, -5, 0}, 0, 0},
    {"Left", [](CrossSectionManager& m) { m.pushLeftCrossSection(2, 5); }, {16, 50, 0}, {76, 50, 0},
     {-5, 0, 0}, {-5, 0, 0}, 0, 0},
    {"Right", [](CrossSectionManager& m) { m.pushRightCrossSection(2, 5); }, {84, 50, 0}, {24, 50, 0},
     {5, 0, 0}, {5, 0, 0}, 0, 0},
    {"Longer", [](CrossSectionManager& m) { m.changeLenght(2, 4); }, {18.5, 50, 0}, {82.5, 50, 0},
     {-2, 0, 0}, {2, 0, 0}, 4, 0},
    {"Wider", [](CrossSectionManager& m) { m.changeWidth(2, 2); }, {50, 55.9, 0}, {50, 56.1, 0},
     {0, 1, 0}, {0, -1, 0}, 0, 2},
    {"Narrower", [](CrossSectionManager& m) { m.changeWidth(2, -4); }, {50, 52.9, 0}, {50, 53.1, 0},
     {0, -2, 0}, {0, 2, 0}, 0, -4},
};

} // namespace

class SectionMoves : public SectionTest, public ::testing::WithParamInterface<MoveCase> {};

// Runs once for each row of kMoves: the old state is copied, the move acts on the live section,
// and the planes, outline, sizes and view are then checked against the row.
TEST_P(SectionMoves, ShiftPlanesAndOutlineTogether)
{
    const MoveCase& c = GetParam();
    defineAcross();
    CrossSection& s = *sections->sections().first();
    // Copied, because s refers to the live section and shows the changed values after the move.
    const QList<CVector3d> before = s.vertices;
    const double length = s.lenght, width = s.width;
    const CVector3d origin = appstate.coordInfo.GetOrigin();
    const int requests = view(2)->getRenderRequestId();
    c.move(*sections);
    EXPECT_TRUE(inside(s.clippingPlanes, c.inside));
    EXPECT_FALSE(inside(s.clippingPlanes, c.outside));
    // The external planes describe the same slab displaced by the origin, so the same probes serve
    // with the origin added.
    EXPECT_TRUE(inside(s.clippingPlanesInExternalCoords, c.inside + origin));
    EXPECT_FALSE(inside(s.clippingPlanesInExternalCoords, c.outside + origin));
    EXPECT_TRUE(near3(s.vertices[0] - before[0], c.vertex0Shift));
    EXPECT_TRUE(near3(s.vertices[9] - before[9], c.vertex9Shift));
    EXPECT_NEAR(s.lenght - length, c.lengthChange, 1e-9);
    EXPECT_NEAR(s.width - width, c.widthChange, 1e-9);
    // The view has to carry the planes of its section after a move, or it would go on clipping to
    // the old slab.
    EXPECT_EQ(view(2)->clippingPlanesInGlobalCoords, s.clippingPlanes);
    // Any rise passes; the number of renders one move asks for is left open.
    EXPECT_GT(view(2)->getRenderRequestId(), requests);
}

INSTANTIATE_TEST_SUITE_P(All, SectionMoves, ::testing::ValuesIn(kMoves),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(SectionTest, LeftAndRightTakeTheCameraAlongWhileItLooksAcross)
{
    defineAcross();
    const CVector3d eye = view(2)->camera->getOrigin();
    const SDoubleBBox box = sections->sections().first()->bbox;
    sections->pushRightCrossSection(2, 5);
    EXPECT_TRUE(near3(view(2)->camera->getOrigin(), eye + CVector3d(5, 0, 0)));
    EXPECT_TRUE(view(2)->camera->getRotationLocked());
    EXPECT_NEAR(sections->sections().first()->bbox.m_XMin, box.m_XMin + 5, 1e-9);
    sections->pushLeftCrossSection(2, 5);
    EXPECT_TRUE(near3(view(2)->camera->getOrigin(), eye));

    // Turned away by the user: the slab moves, the camera stays.
    Camera& camera = *view(2)->camera;
    // The lock was still on after the push to the right, so it is released before the pose is set
    // by hand.
    camera.lockRotation(false);
    camera.setCamera(camera.getOrigin(), CVector3d(0, 0, -1), CVector3d(0, 1, 0));
    // Read back after setCamera, so the comparison rests on the pose the camera really took.
    const CVector3d turned = camera.getOrigin();
    sections->pushRightCrossSection(2, 5);
    EXPECT_TRUE(near3(view(2)->camera->getOrigin(), turned));
    // Right, left and right again leave the slab 5 to the right, x from 25 to 85. The point at 84
    // was outside the first slab, so this shows that the slab moved without the camera.
    EXPECT_TRUE(inside(sections->sections().first()->clippingPlanes, CVector3d(84, 50, 0)));
}

TEST_F(SectionTest, ForwardThenBackRestoresTheSlabAndKeepsTheCameraPose)
{
    defineAcross();
    const CrossSection& s = *sections->sections().first();
    const QList<CPlane> planes = s.clippingPlanes;
    const QList<CVector3d> vertices = s.vertices;
    const CVector3d position = s.position;
    sections->pushForwardCrossSection(2, 2.5);
    // Checked between the two steps: after the step back, an unchanged position would prove
    // nothing.
    EXPECT_TRUE(near3(s.position, position));
    sections->pushBackwardCrossSection(2, 2.5);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(s.clippingPlanes[i].GetShift(), planes[i].GetShift(), 1e-9);
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(near3(s.vertices[i], vertices[i]));
}

TEST_F(SectionTest, OnlyTheNewestSectionMovesAndResizesSkipTheOneBeingDefined)
{
    defineAcross();
    defineAcross(false);
    // The list holds pointers, so its entries go on showing the live sections, while the plane
    // lists below are copies of the state before each operation.
    const QList<CrossSectionPtr> list = sections->sections();
    const QList<CPlane> finished = list[0]->clippingPlanes;
    const QList<CPlane> defining = list[1]->clippingPlanes;
    // Entry 1 is still being defined, so the resize passes it over and changes entry 0, the newest
    // finished one. The push further down goes to entry 1.
    sections->changeWidth(2, 1.0);
    EXPECT_NE(list[0]->clippingPlanes, finished);
    EXPECT_EQ(list[1]->clippingPlanes, defining);
    // Taken again, because changeWidth has just altered entry 0 and the first copy no longer fits.
    const QList<CPlane> widened = list[0]->clippingPlanes;
    sections->pushForwardCrossSection(2, 1.0);
    EXPECT_EQ(list[0]->clippingPlanes, widened);
    EXPECT_NE(list[1]->clippingPlanes, defining);

    // No section of the view: nothing at all.
    const int requests = view(1)->getRenderRequestId();
    sections->pushForwardCrossSection(1, 1.0);
    sections->changeLenght(1, 1.0);
    // An equal counter shows that the calls did not even ask for a render.
    EXPECT_EQ(view(1)->getRenderRequestId(), requests);
}

TEST_F(SectionTest, LastSizesAreTheNewestSectionsOrTen)
{
    EXPECT_EQ(sections->getLastWidth(2), 10.0);
    EXPECT_EQ(sections->getLastLenght(2), 10.0);
    defineAcross();
    sections->changeLenght(2, 2.0);
    // The slab is 60 long, from 20 to 80, and 2 is added. The length tells the section's size from
    // the fallback of 10, which the width of 10 happens to equal.
    EXPECT_NEAR(sections->getLastLenght(2), 62.0, 1e-9);
    EXPECT_NEAR(sections->getLastWidth(2), 10.0, 1e-9);
    EXPECT_EQ(sections->getLastAngle(2), 0.0);
}
