// The camera dock over a real camera manager: the target's Cartesian and spherical forms
// both ways (due south stays south), what a position or elevation edit sends and refreshes,
// fields clamped to their ranges, the name list, the destination and the delete button.
#include "../../FunctionStack/ToolTestSupport.h"
#include "Cameras/Dock/CameraDock.h"
#include "Cameras/UserCameras/CameraManagerImplementation.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSignalSpy>
#include <QToolButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// One direction from the position to the target in both forms, angles in degrees. Azimuth is 0 to
// the north (+y) and grows clockwise, so east is 90, west -90 and south 180; elevation is positive
// above the horizon.
struct SphericalCase {
    const char* name;
    CVector3d direction; // target minus position
    double elevation;
    double azimuth;
    double radius;
};

// 70.71, used in two ways: twice as a horizontal component it gives a vector of length 100, and as
// a height over the horizontal leg (50, 50), itself 70.71 long, it gives elevation 45 and radius
// 100.
const double kDiagonal = 100.0 / std::sqrt(2.0);

// The last two rows fix the results where an angle is undefined: straight down has no horizontal
// part and reads azimuth 0, and a target on the position reads zero for all three values, not NaN.
const SphericalCase kSphericalCases[] = {
    {"North", {0, 100, 0}, 0, 0, 100},
    {"East", {50, 0, 0}, 0, 90, 50},
    {"West", {-50, 0, 0}, 0, -90, 50},
    {"South", {0, -100, 0}, 0, 180, 100},
    {"SouthWest", {-kDiagonal, -kDiagonal, 0}, 0, -135, 100},
    {"NorthEastFortyFiveUp", {50, 50, kDiagonal}, 45, 45, 100},
    {"StraightDown", {0, 0, -30}, -90, 0, 30},
    {"NoDirection", {0, 0, 0}, 0, 0, 0},
};

class TargetForms : public ::testing::TestWithParam<SphericalCase> {};

// The position lies far from the origin, so a conversion that took the target's own coordinates in
// place of the difference of the two points would fail every row.
TEST_P(TargetForms, ConvertBothWays)
{
    const SphericalCase& c = GetParam();
    const CVector3d position(1000, 2000, 30);
    const CameraDock::Spherical s = CameraDock::toSpherical(position, position + c.direction);
    EXPECT_NEAR(s.elevation, c.elevation, 1e-9);
    EXPECT_NEAR(s.azimuth, c.azimuth, 1e-9);
    EXPECT_NEAR(s.radius, c.radius, 1e-9);
    // Goes back from the computed values, not from the table's, so the two conversions are checked
    // as inverses. The tolerance absorbs rounding: the cosine of -90 degrees comes out near 6e-17,
    // not as 0.
    const CVector3d back = CameraDock::fromSpherical(position, s) - position;
    EXPECT_NEAR(back.m_X, c.direction.m_X, 1e-9);
    EXPECT_NEAR(back.m_Y, c.direction.m_Y, 1e-9);
    EXPECT_NEAR(back.m_Z, c.direction.m_Z, 1e-9);
}

// The row names become part of the test names, so they must be unique and contain nothing but
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Directions, TargetForms, ::testing::ValuesIn(kSphericalCases),
                         [](const auto& i) { return std::string(i.param.name); });

// The dock's fields, found by their names in its form.
struct DockFields {
    explicit DockFields(CameraDock& dock) : dock(dock) {}
    QDoubleSpinBox* field(const char* name) const { return dock.findChild<QDoubleSpinBox*>(name); }
    QComboBox* list(const char* name) const { return dock.findChild<QComboBox*>(name); }

    // Must stay ahead of the pointers below: members are initialised in the order of declaration,
    // and their initialisers search through this reference.
    CameraDock& dock;
    QComboBox* comboBoxCameraName = list("comboBoxCameraName");
    QComboBox* comboBoxDestinationView = list("comboBoxDestinationView");
    QComboBox* targetCb = list("targetCb");
    QToolButton* deleteCameraButton = dock.findChild<QToolButton*>("deleteCameraButton");
    QDoubleSpinBox* positionX = field("positionX");
    QDoubleSpinBox* positionY = field("positionY");
    QDoubleSpinBox* targetX = field("targetX");
    QDoubleSpinBox* targetY = field("targetY");
    QDoubleSpinBox* targetZ = field("targetZ");
    QDoubleSpinBox* targetElevation = field("targetElevation");
    QDoubleSpinBox* targetAzimuth = field("targetAzimuth");
    QDoubleSpinBox* targetRadius = field("targetRadius");
    QDoubleSpinBox* cameraRoll = field("cameraRoll");
    QDoubleSpinBox* cameraAngle = field("cameraAngle");
};

class CameraDockTest : public ::testing::Test {
protected:
    CameraDockTest()
    {
        // With a zero origin, absolute and global coordinates are the same numbers, so the tests
        // can compare field values with stored definitions directly.
        context.origin = CVector3d(0, 0, 0);
        dock.initializeConnections(&manager);
    }

    // A first camera at the position looking at the target (absolute coordinates).
    void place(const CVector3d& position, const CVector3d& target)
    {
        // The camera has to exist first, because setting position and target without a current
        // definition changes nothing.
        manager.newCamera();
        manager.setCurrentCamera(position, target);
    }
    CVector3d cartesian() { return {ui.targetX->value(), ui.targetY->value(), ui.targetZ->value()}; }
    // Valid only while a camera is current: after a removal the index is -1 and at() must not be
    // called with it.
    const CameraDefinition& current() { return manager.definitions().at(manager.getCurrentCameraIndex()); }

    FakeContext context;
    // Takes the address of the context, so the context is declared before it; likewise the field
    // lookup in ui needs the finished dock.
    CameraManagerImplementation manager{&context};
    CameraDock dock;
    DockFields ui{dock};
};

// The target is offset by (50, 50, 70.71), which is elevation 45, azimuth 45 and radius 100. A new
// camera's angle is 20.
TEST_F(CameraDockTest, ShowsWhatTheManagerReports)
{
    place({10, 20, 30}, {10 + 50, 20 + 50, 30 + kDiagonal});
    EXPECT_EQ(ui.comboBoxCameraName->count(), 1);
    EXPECT_EQ(ui.comboBoxCameraName->currentText(), "Camera 1");
    EXPECT_DOUBLE_EQ(ui.positionY->value(), 20.0);
    EXPECT_DOUBLE_EQ(ui.targetX->value(), 60.0);
    EXPECT_DOUBLE_EQ(ui.targetElevation->value(), 45.0);
    EXPECT_DOUBLE_EQ(ui.targetAzimuth->value(), 45.0);
    EXPECT_DOUBLE_EQ(ui.targetRadius->value(), 100.0);
    EXPECT_DOUBLE_EQ(ui.cameraAngle->value(), 20.0);
    EXPECT_EQ(ui.comboBoxDestinationView->currentIndex(), 0);

    // Values beyond a field's range are shown clamped.
    manager.setCurrentCamera(CVector3d(2e7, 0, 0), CVector3d(2e7, 10, 0));
    EXPECT_DOUBLE_EQ(ui.positionX->value(), 10000000.0);
    manager.setCameraAngle(0.001);
    // Choosing the camera by index makes the manager report its parameters; the dock receives the
    // angle 0.001 and shows the field's lower limit.
    manager.setCurrentCamera(0);
    EXPECT_DOUBLE_EQ(ui.cameraAngle->value(), 0.01);
}

TEST_F(CameraDockTest, APositionEditKeepsTheTargetAndDescribesItAnew)
{
    place({0, 0, 0}, {0, 100, 0});
    // Created after the camera is placed, so the spies count only what the edit itself sends.
    QSignalSpy positions(&dock, &CameraDock::positionChanged);
    QSignalSpy targets(&dock, &CameraDock::targetChanged);
    ui.positionY->setValue(200.0);
    ASSERT_EQ(positions.size(), 1);
    EXPECT_EQ(targets.size(), 0);
    EXPECT_DOUBLE_EQ(current().position.m_Y, 200.0);
    EXPECT_DOUBLE_EQ(current().target.m_Y, 100.0);
    EXPECT_DOUBLE_EQ(ui.targetY->value(), 100.0);
    // From (0, 200, 0) to the unmoved target (0, 100, 0) the direction is (0, -100, 0): azimuth
    // 180 at the same radius of 100.
    EXPECT_DOUBLE_EQ(ui.targetAzimuth->value(), 180.0) << "the target now lies due south";
    EXPECT_DOUBLE_EQ(ui.targetRadius->value(), 100.0);
}

TEST_F(CameraDockTest, AnElevationEditSendsOneTargetAndRefreshesTheCartesianFields)
{
    place({0, 0, 0}, {100, 0, 0});
    ui.targetCb->setCurrentIndex(1);
    // isHidden tells whether a widget was hidden explicitly. isVisible would not do here, as it is
    // false for every field of a dock that was never shown.
    EXPECT_TRUE(ui.targetX->isHidden());
    EXPECT_FALSE(ui.targetElevation->isHidden());
    QSignalSpy targets(&dock, &CameraDock::targetChanged);
    // Azimuth 90 and radius 100 stay, so the target moves to x = 100 * cos 30 = 86.6 and z = 100 *
    // sin 30 = 50.
    ui.targetElevation->setValue(30.0);
    ASSERT_EQ(targets.size(), 1);
    const CVector3d sent = targets.at(0).at(0).value<CVector3d>();
    EXPECT_NEAR(sent.m_X, 100.0 * std::cos(M_PI / 6), 1e-9);
    EXPECT_NEAR(sent.m_Z, 50.0, 1e-9);
    EXPECT_NEAR(current().target.m_Z, 50.0, 1e-9);
    // The definition keeps full precision, while a spin box rounds to its decimals, hence the
    // wider tolerance.
    EXPECT_NEAR(ui.targetZ->value(), 50.0, 0.005);
}

// A target due south used to read azimuth 0, so the next spherical edit turned it north.
TEST_F(CameraDockTest, ASpericalEditOfATargetDueSouthKeepsItSouth)
{
    place({0, 0, 0}, {0, -100, 0});
    ui.targetCb->setCurrentIndex(1);
    EXPECT_DOUBLE_EQ(ui.targetAzimuth->value(), 180.0);
    // The new target is built from all three spherical fields, so azimuth 180 with radius 40 gives
    // (0, -40, 0).
    ui.targetRadius->setValue(40.0);
    EXPECT_NEAR(current().target.m_Y, -40.0, 1e-9);
    EXPECT_NEAR(current().target.m_X, 0.0, 1e-9);
}

TEST_F(CameraDockTest, ACartesianEditIsWhatTheSphericalFormShowsAfterwards)
{
    place({0, 0, 0}, {0, 100, 0});
    ui.targetX->setValue(100.0); // now north-east
    EXPECT_NEAR(current().target.m_X, 100.0, 1e-9);
    ui.targetCb->setCurrentIndex(1);
    EXPECT_DOUBLE_EQ(ui.targetAzimuth->value(), 45.0);
    ui.targetCb->setCurrentIndex(0);
    EXPECT_NEAR(ui.targetX->value(), 100.0, 0.01);
    EXPECT_NEAR(ui.targetY->value(), 100.0, 0.01);
    // Had the switch sent the rounded field values back, the stored target could have drifted from
    // 100 by more than 1e-9.
    EXPECT_NEAR(current().target.m_X, 100.0, 1e-9) << "switching modes sends nothing";
}

TEST_F(CameraDockTest, NamesDestinationAngleRollAndDeleteReachTheManager)
{
    place({0, 0, 0}, {0, 100, 0});
    manager.newCamera();
    EXPECT_EQ(ui.comboBoxCameraName->count(), 2);
    EXPECT_EQ(ui.comboBoxCameraName->currentText(), "Camera 2");

    // Acts like typing into the editable box: the text renames the current camera, here index 1.
    ui.comboBoxCameraName->setEditText("Tower");
    EXPECT_EQ(manager.definitions().at(1).name, "Tower");
    ui.comboBoxDestinationView->setCurrentIndex(3);
    EXPECT_EQ(manager.definitions().at(1).destinationViewId, 3);
    ui.cameraRoll->setValue(15.0);
    ui.cameraAngle->setValue(40.0);
    EXPECT_EQ(manager.definitions().at(1).roll, 15.0);
    EXPECT_EQ(manager.definitions().at(1).angle, 40.0);

    ui.comboBoxCameraName->setCurrentIndex(0);
    EXPECT_EQ(manager.getCurrentCameraIndex(), 0);
    ui.deleteCameraButton->click();
    EXPECT_EQ(manager.definitions().size(), 1);
    EXPECT_EQ(ui.comboBoxCameraName->count(), 1);
    EXPECT_EQ(ui.comboBoxCameraName->currentIndex(), -1) << "nothing selected after a removal";

    // A name edit with nothing current says nothing.
    QSignalSpy names(&dock, &CameraDock::cameraNameChanged);
    // One camera is still in the list, but none is current, so the typed text must not rename it.
    ui.comboBoxCameraName->setEditText("ignored");
    EXPECT_EQ(names.size(), 0);
}

TEST_F(CameraDockTest, DefineButtonAsksForANewCamera)
{
    QSignalSpy asked(&dock, &CameraDock::defineCameraRequested);
    dock.pbDefineClick();
    // wait() succeeds only if the signal arrives while it runs the event loop, so the request must
    // come after pbDefineClick has returned. The 30 seconds are an upper limit; it returns at the
    // first signal.
    EXPECT_TRUE(asked.wait(30000));
    EXPECT_EQ(asked.size(), 1);
}

} // namespace
