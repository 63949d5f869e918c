// The user's cameras against the tools' stage: names and their reuse, the order of the
// dock's signals, the destination view's camera saved, driven and given back, absolute and
// global coordinates, the glyph's frame, drawing in the other views only, and the project
// group read back.
#include "../../FunctionStack/ToolTestSupport.h"
#include "../../Views/ViewTestSupport.h"
#include "Cameras/UserCameras/CameraManagerImplementation.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Collects the manager's three signals into one log, so a test can compare their order as well as
// their contents, and keeps each reported definition whole in params.
class CameraManagerTest : public ::testing::Test {
protected:
    CameraManagerTest()
    {
        QObject::connect(&manager, &CameraManagerImplementation::cameraNamesChanged, &manager,
                         [this](const QStringList& names) { log << "names " + names.join(','); });
        // An empty name clears the selection and appears in the log as "select " with nothing
        // after it.
        QObject::connect(&manager, &CameraManagerImplementation::selectCamera, &manager,
                         [this](const QString& name) { log << "select " + name; });
        QObject::connect(&manager, &CameraManagerImplementation::cameraParamsChanged, &manager,
                         [this](const CameraDefinition& d) {
                             params << d;
                             log << "params " + d.name;
                         });
    }

    static void expectNear(const CVector3d& a, const CVector3d& b, double tolerance = 1e-9)
    {
        EXPECT_NEAR(a.m_X, b.m_X, tolerance);
        EXPECT_NEAR(a.m_Y, b.m_Y, tolerance);
        EXPECT_NEAR(a.m_Z, b.m_Z, tolerance);
    }
    // The matrix is stored column by column, four numbers each, so column 1 starts at index 4. The
    // fourth number is left out.
    static CVector3d column(const CMatrix3d& m, int c)
    {
        return {m.m_Matrix[c * 4], m.m_Matrix[c * 4 + 1], m.m_Matrix[c * 4 + 2]};
    }

    FakeContext context;
    CameraManagerImplementation manager{&context};
    QStringList log;
    QList<CameraDefinition> params;
};

// The names are sent before the selection each time, so a receiver already has the new name in its
// list when it is told to select it.
TEST_F(CameraManagerTest, NewCamerasTakeTheLowestFreeNumber)
{
    manager.newCamera();
    manager.newCamera();
    manager.newCamera();
    EXPECT_EQ(log, (QStringList{"names Camera 1", "select Camera 1", "names Camera 1,Camera 2", "select Camera 2",
                                "names Camera 1,Camera 2,Camera 3", "select Camera 3"}));
    EXPECT_EQ(manager.getCurrentCameraIndex(), 2);

    log.clear();
    manager.setCurrentCamera(1);
    manager.removeCurrentCamera();
    // Choosing by index reports only the parameters. The removal then sends the shortened list and
    // an empty selection, and leaves no camera current.
    EXPECT_EQ(log, (QStringList{"params Camera 2", "names Camera 1,Camera 3", "select "}));
    EXPECT_EQ(manager.getCurrentCameraIndex(), -1);
    manager.newCamera();
    // The freed number 2 is used again, but the camera goes to the end of the list: Camera 1,
    // Camera 3, Camera 2. Number and index therefore need not agree.
    EXPECT_EQ(manager.definitions().last().name, "Camera 2");

    // Renaming goes by index and says nothing.
    log.clear();
    manager.setCameraName(0, "North gate");
    // An index outside the list is ignored.
    manager.setCameraName(7, "nowhere");
    EXPECT_EQ(manager.definitions().first().name, "North gate");
    EXPECT_TRUE(log.isEmpty());
}

// Each slot is called with an empty list; none of them may create a definition or send a signal.
TEST_F(CameraManagerTest, WithoutACurrentDefinitionTheSlotsChangeNothing)
{
    manager.removeCurrentCamera();
    manager.setCameraPosition({1, 2, 3});
    manager.setCameraRoll(30);
    manager.setCurrentCamera(CVector3d(1, 2, 3), CVector3d(4, 5, 6));
    EXPECT_TRUE(log.isEmpty());
    EXPECT_TRUE(manager.definitions().isEmpty());

    // Only the view that new definitions drive changes.
    manager.setDestinationViewId(3);
    manager.newCamera();
    EXPECT_EQ(manager.definitions().first().destinationViewId, 3);
}

// Unlike newCamera, this path sends neither names nor a selection, only the parameters of the
// camera it made, with angle 20 and roll 0.
TEST_F(CameraManagerTest, ChoosingFromAnEmptyListMakesAFirstCameraQuietly)
{
    manager.setCurrentCamera(0);
    EXPECT_EQ(log, QStringList{"params Camera 1"});
    ASSERT_EQ(params.size(), 1);
    EXPECT_EQ(params[0].angle, 20.0);
    EXPECT_EQ(params[0].roll, 0.0);
    SCOPED_TRACE("zero global coordinates are the origin");
    // Definitions hold global coordinates and reports carry absolute ones, so the stored (0, 0, 0)
    // is reported as the context's origin.
    expectNear(params[0].position, context.origin);
    EXPECT_EQ(manager.getCurrentCameraIndex(), 0);

    log.clear();
    manager.setCurrentCamera(5); // outside: stored, nothing reported
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(manager.getCurrentCameraIndex(), 5);
    // With the stored index 5 outside the list there is nothing to remove, and the one camera
    // stays.
    manager.removeCurrentCamera();
    EXPECT_EQ(manager.definitions().size(), 1);
}

TEST_F(CameraManagerTest, TheDestinationViewLooksThroughTheCameraAndGetsItsOwnBack)
{
    Camera& viewCamera = context.view(1).camera;
    const CVector3d eyeBefore = viewCamera.getOrigin();
    ASSERT_EQ(viewCamera.getProjection(), CAMERA_PROJECTION_ORTHO);
    // Lets view 1 be the document's page view, so that driving it makes the manager disable the
    // page first.
    context.document.pageView = 1;

    manager.setDestinationViewId(1);
    manager.newCamera();
    // The view's own camera is saved as soon as the new camera takes the view, before any position
    // is set; this state is what the removal restores.
    EXPECT_TRUE(viewCamera.hasSavedState());
    // The slots take absolute coordinates, the tool global ones.
    manager.setCameraPosition(context.origin + CVector3d(10, 20, 5));
    manager.setCameraTarget(context.origin + CVector3d(10, 120, 5));
    expectNear(manager.definitions()[0].position, {10, 20, 5});
    expectNear(viewCamera.getOrigin(), {10, 20, 5});
    // The camera's z axis points backwards, against the viewing direction, hence the factor -1.
    // From (10, 20, 5) to (10, 120, 5) the view looks north.
    expectNear(viewCamera.getZAxis() * -1.0, {0, 1, 0});
    EXPECT_EQ(viewCamera.getProjection(), CAMERA_PROJECTION_PERSPECTIVE);
    // The definition's angle is the full vertical angle in degrees, the view's in radians: 20
    // degrees are 0.349.
    EXPECT_NEAR(viewCamera.getVerticalFieldOfView(), 20.0 * M_PI / 180.0, 1e-9);
    EXPECT_EQ(context.document.calls.first(), "disablePage 1");
    EXPECT_GT(context.engine.repaints, 0);

    // This overload takes global coordinates, unlike setCameraPosition and setCameraTarget above,
    // so no origin is added here but it is in the report.
    manager.setCurrentCamera(CVector3d(0, 0, 0), CVector3d(100, 0, 0));
    ASSERT_FALSE(params.isEmpty());
    expectNear(params.last().target, context.origin + CVector3d(100, 0, 0)); // reported in absolute coordinates
    expectNear(viewCamera.getZAxis() * -1.0, {1, 0, 0});

    // The glyph leaves the other views at once, not with their next picture.
    const int repaintsBefore = context.engine.repaints;
    // The removal gives the view its orthographic projection and its old eye point back and drops
    // the calculated glyph.
    manager.removeCurrentCamera();
    EXPECT_EQ(viewCamera.getProjection(), CAMERA_PROJECTION_ORTHO);
    expectNear(viewCamera.getOrigin(), eyeBefore);
    EXPECT_FALSE(manager.isGlyphCalculated());
    EXPECT_GT(context.engine.repaints, repaintsBefore);
}

// Equal points give no viewing direction, so no axes can be derived from them. The manager must
// leave the glyph uncalculated and the view's own projection in place until the points differ.
TEST_F(CameraManagerTest, ATargetOnThePositionLeavesGlyphAndViewAlone)
{
    Camera& viewCamera = context.view(1).camera;
    const CVector3d eye = viewCamera.getOrigin();
    manager.setDestinationViewId(1);
    manager.newCamera();
    manager.setCurrentCamera(CVector3d(5, 5, 5), CVector3d(5, 5, 5)); // the define tool's first click
    EXPECT_FALSE(manager.isGlyphCalculated());
    expectNear(viewCamera.getOrigin(), eye);
    EXPECT_EQ(viewCamera.getProjection(), CAMERA_PROJECTION_ORTHO);
    manager.setCurrentCamera(CVector3d(5, 5, 5), CVector3d(5, 50, 5));
    EXPECT_TRUE(manager.isGlyphCalculated());
    // NaN compares unequal to everything, itself included, so it needs its own check.
    EXPECT_FALSE(std::isnan(viewCamera.getOrigin().m_X));
}

// The glyph's frame: the screen (z = -1) lies in the target's plane, its half height the
// arc tangent of the half angle times the distance, its half width 4/3 of that; the roll
// turns the screen in its plane.
struct GlyphCase {
    const char* name;
    CVector3d target; // from the position (0, 0, 0), 100 away
    double roll;
    CVector3d xDirection; // the glyph's x and y axes
    CVector3d yDirection;
    bool rolledQuarter; // the roll puts the screen's height along x
};

// Horizontal legs that keep the target 100 away at depths of 91 and 89: about 41.46 and 45.60. The
// directions are then 24.5 and 27.1 degrees off vertical, one on each side of the limit where the
// up reference changes.
const double kSteep = std::sqrt(100.0 * 100.0 - 91.0 * 91.0);
const double kShallow = std::sqrt(100.0 * 100.0 - 89.0 * 89.0);

// Level to the north, x is east and y is up; a roll of 90 turns x to up and y to west. For the
// steep row y is exactly north, for the shallow one x is horizontal and y leans upwards.
const GlyphCase kGlyphCases[] = {
    {"NorthLevel", {0, 100, 0}, 0, {1, 0, 0}, {0, 0, 1}, false},
    {"NorthRolledQuarter", {0, 100, 0}, 90, {0, 0, 1}, {-1, 0, 0}, true},
    // Within about 25.8 degrees of vertical the up reference turns to north.
    {"SteepDown", {kSteep, 0, -91}, 0, {91, 0, kSteep}, {0, 1, 0}, false},
    {"ShallowDown", {kShallow, 0, -89}, 0, {0, -1, 0}, {89, 0, kShallow}, false},
};

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in Test a second time and make the base ambiguous.
class CameraGlyph : public CameraManagerTest, public ::testing::WithParamInterface<GlyphCase> {};

TEST_P(CameraGlyph, SpansTheViewingAngleAtTheTarget)
{
    const GlyphCase& c = GetParam();
    manager.newCamera();
    // Set before the points, so the glyph calculated from them already contains the roll.
    manager.setCameraRoll(c.roll);
    manager.setCurrentCamera(CVector3d(0, 0, 0), c.target);
    const CMatrix3d& m = manager.getCameraToGlobal();
    // Half of the default angle 20 is 10 degrees, or 0.1745 radians; its arc tangent 0.1728 times
    // the distance 100 gives a half height of 17.28 and a half width of 23.04.
    const double vf = std::atan(10.0 * M_PI / 180.0) * 100.0;
    const double hf = 4.0 / 3.0 * vf;
    expectNear(m * CVector3d(0, 0, -1), c.target, 1e-9);
    expectNear(m * CVector3d(0, 0, 0), {0, 0, 0});
    // The columns carry the size as well as the direction. Normally x is 23.04 long and y 17.28;
    // after a quarter roll the lengths change places.
    expectNear(column(m, 0), c.xDirection.GetNormalized() * (c.rolledQuarter ? vf : hf), 1e-9);
    expectNear(column(m, 1), c.yDirection.GetNormalized() * (c.rolledQuarter ? hf : vf), 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Directions, CameraGlyph, ::testing::ValuesIn(kGlyphCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST_F(CameraManagerTest, TheGlyphIsDrawnInEveryViewButItsDestination)
{
    ViewStage stage;
    ViewPtr one = stage.makeView(Viewport(0, 0, 200, 100, 1, 0));
    ViewPtr two = stage.makeView(Viewport(0, 0, 200, 100, 2, 1));
    RecordingRenderingEngine engine;
    manager.setDestinationViewId(1);
    manager.newCamera();
    // The camera exists, but no points have been set, so even a view that is not the destination
    // gets no drawing.
    manager.render(engine, *two);
    EXPECT_TRUE(engine.draws.empty()) << "nothing until the glyph is calculated";

    manager.setCurrentCamera(CVector3d(0, 0, 0), CVector3d(0, 100, 0));
    manager.render(engine, *one);
    EXPECT_TRUE(engine.draws.empty()) << "not in its destination view";
    manager.render(engine, *two);
    ASSERT_EQ(engine.draws.size(), 2u);
    EXPECT_EQ(engine.draws[0].primitive, RecordingRenderingEngine::Triangles);
    // Seven triangles have 21 corners and the colours are read per corner: corner 12 starts the
    // fifth triangle. The first has the faint alpha 26, the fifth the stronger 128.
    EXPECT_EQ(engine.draws[0].count, 7);
    EXPECT_EQ(engine.draws[0].color(0), QColor(255, 255, 75, 26));
    EXPECT_EQ(engine.draws[0].color(12), QColor(255, 255, 75, 128));
    EXPECT_EQ(engine.draws[1].primitive, RecordingRenderingEngine::Lines);
    EXPECT_EQ(engine.draws[1].count, 4);
    EXPECT_EQ(engine.draws[1].color(0), QColor(255, 255, 75));
    // The glyph's matrix has to be popped again, or whatever is drawn next in this view would be
    // moved with it.
    EXPECT_EQ(engine.transformationDepth, 0);
    EXPECT_EQ(engine.calls.filter("enableTransparency").size(), 1);

    engine.clearRecord();
    manager.removeCurrentCamera();
    manager.render(engine, *two);
    EXPECT_TRUE(engine.draws.empty());
}

TEST_F(CameraManagerTest, TheProjectGroupReadsBackInPlaceOfWhatWasThere)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("project.qvp");
    // Set before any camera exists, so it becomes the view of the cameras created below.
    manager.setDestinationViewId(2);
    manager.newCamera();
    manager.setCurrentCamera(CVector3d(1, 2, 3), CVector3d(1, 50, 3));
    manager.setCameraAngle(35.5);
    manager.newCamera();
    manager.setCameraRoll(-12);
    manager.setCurrentCamera(CVector3d(-4, 0, 9), CVector3d(40, 0, 9));
    {
        // The block ends the writer's life before the file is read: the destructor of QSettings
        // writes pending changes out.
        QSettings qs(file, QSettings::IniFormat);
        manager.writeToSettings(qs);
    }
    QSettings qs(file, QSettings::IniFormat);
    EXPECT_EQ(qs.value("CameraManager/cameras/size").toInt(), 2);
    // QSettings arrays count from 1, so cameras/1 is definitions()[0], while currentCameraIndex
    // counts from 0 and 1 means the second camera.
    EXPECT_EQ(qs.value("CameraManager/cameras/1/CameraDefinition/name").toString(), "Camera 1");
    EXPECT_EQ(qs.value("CameraManager/cameras/1/CameraDefinition/position_y").toDouble(), 2.0);
    EXPECT_EQ(qs.value("CameraManager/cameras/2/CameraDefinition/roll").toDouble(), -12.0);
    EXPECT_EQ(qs.value("CameraManager/currentCameraIndex").toInt(), 1);
    // Corner points, not shapes: 7 triangles of 3 and 4 lines of 2.
    EXPECT_EQ(qs.value("CameraManager/triangles/size").toInt(), 21);
    EXPECT_EQ(qs.value("CameraManager/lines/size").toInt(), 8);
    EXPECT_EQ(qs.value("CameraManager/globalOrigin_x").toDouble(), 1000.0);
    EXPECT_EQ(qs.value("CameraManager/defaultViewIdForNewCamera").toInt(), 2);

    FakeContext elsewhere;
    // Differs from the stored origin, so the test can tell which of the two the reading manager
    // uses.
    elsewhere.origin = CVector3d(5, 5, 5);
    CameraManagerImplementation read(&elsewhere);
    read.newCamera(); // a camera of the project before: replaced
    QStringList readLog;
    QObject::connect(&read, &CameraManagerImplementation::cameraNamesChanged, &read,
                     [&](const QStringList& names) { readLog << "names " + names.join(','); });
    QObject::connect(&read, &CameraManagerImplementation::selectCamera, &read,
                     [&](const QString& name) { readLog << "select " + name; });
    CameraDefinition reported;
    QObject::connect(&read, &CameraManagerImplementation::cameraParamsChanged, &read,
                     [&](const CameraDefinition& d) { reported = d; });
    read.readFromSettings(qs);
    // Reading sends the complete list once and then selects the current camera, in the same order
    // as newCamera; the replaced camera does not appear.
    EXPECT_EQ(readLog, (QStringList{"names Camera 1,Camera 2", "select Camera 2"}));
    ASSERT_EQ(read.definitions().size(), 2);
    EXPECT_EQ(read.definitions()[0].angle, 35.5);
    EXPECT_EQ(read.definitions()[0].destinationViewId, 2);
    expectNear(read.definitions()[0].target, {1, 50, 3});
    // The second camera is current: its global (-4, 0, 9) plus the stored origin (1000, 2000,
    // 100). The context's own origin would have given (1, 5, 14).
    expectNear(reported.position, CVector3d(996, 2000, 109)); // with the origin stored in the file
    EXPECT_TRUE(read.isGlyphCalculated());
    // Compared without tolerance: the sixteen numbers must survive the text file exactly.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(read.getCameraToGlobal().m_Matrix[i], manager.getCameraToGlobal().m_Matrix[i]);

    // A project without the group: no cameras, nothing current, the built-in glyph.
    QSettings empty(dir.filePath("empty.qvp"), QSettings::IniFormat);
    // The same manager reads again, so whatever the first project left in it has to be cleared and
    // not just left unset.
    read.readFromSettings(empty);
    EXPECT_TRUE(read.definitions().isEmpty());
    EXPECT_FALSE(read.isGlyphCalculated());
}

} // namespace
