// The panel's mission part: a mission opened from the Mission group and read on its own
// thread, refused when a second one comes; the mission tree's rows, samples and numbering;
// the check boxes over the cameras, trajectories and tracks; pictures opened from the
// tree; and the photos shown at a picked point.
#include "PanelFixture.h"

#include "Common/RegularFile.h"
#include "Missions/Mission.h"
#include "Missions/Windows/PhotoWindow.h"
#include "ProjectManager/IMissionPanelWindow.h"
#include "ProjectManager/Tree/MissionGroupNode.h"
#include "ProjectManager/Tree/MissionNodes.h"
#include "support/MissionFixtures.h"
#include "support/WaitFor.h"

#include <QAbstractItemModelTester>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Stands in for the main window that the panel reports to. carMoves lets a test check that picking
// a point moved the car exactly once, and the calls with empty bodies are accepted and ignored.
class RecordingMissionWindow : public IMissionPanelWindow {
public:
    QWidget* mediaParent() override { return nullptr; }
    void changeCarPosition() override { ++carMoves; }
    void videoWindowOpened(VideoWindow&) override { ++videos; }
    void startTrajectoryPointPick() override {}
    void sendViewCoords() override {}
    int carMoves = 0;
    int videos = 0;
};

// Rows below `n` whose name column starts with `prefix`, depth first.
QStringList rowsOf(node* n, const QString& prefix = QString())
{
    QStringList rows;
    // Looks at the direct children of n and goes no deeper, so a test that wants the tracks or
    // samples passes the trajectory or track node itself. The default empty prefix matches any
    // text and so lists all the children.
    for (node* c : n->childs) {
        const QString text = c->data(node::nameCol).toString();
        if (text.startsWith(prefix))
            rows << text;
    }
    return rows;
}

// Returns the first direct child that matches, or nullptr when none does. The match is on the
// start of the name, so "Trajectory 1" would also find "Trajectory 10" if that row came first.
node* childNamed(node* n, const QString& start)
{
    for (node* c : n->childs)
        if (c->data(node::nameCol).toString().startsWith(start))
            return c;
    return nullptr;
}

// Builds one track per number given. Point i has time 1000 + i and x 500000 + i, so a sample's
// record index can be read straight off its row. Latitude, longitude and height are not set here,
// and the tree test expects them to show as zero.
sbetTrajectory sbetWith(std::initializer_list<int> trackSizes)
{
    sbetTrajectory t;
    for (int n : trackSizes) {
        sbetTrajectoryLine line;
        for (int i = 0; i < n; ++i) {
            sbetrec r;
            r.gpstime = 1000 + i;
            r.x = 500000 + i;
            r.y = 5500000;
            line.trajectory.push_back(r);
        }
        t.trLines.push_back(line);
    }
    return t;
}

// Builds a single track of n records that are dt seconds apart. Latitude repeats x and longitude
// repeats y, so a "Lat Lon Alt" row can be checked against the same numbers as the coordinates.
trjTrajectory trjWith(int n, double dt)
{
    trjTrajectory t;
    trjTrajectoryLine line;
    for (int i = 0; i < n; ++i) {
        trjrec r;
        r.gpstime = 2000 + i * dt;
        r.x = r.latitude = 600000 + i;
        r.y = r.longitude = 6000000;
        line.trajectory.push_back(r);
    }
    t.trLines.push_back(line);
    return t;
}

// Gives each test a panel tied to an empty mission and a recording window. A test fills the
// mission either by loading a file through the panel or by hand, followed by showInTree().
class MissionPanel : public PanelFixture {
protected:
    void SetUp() override
    {
        PanelFixture::SetUp();
        // Stored settings outlive a test run, so they are cleared to keep one test's choices from
        // steering the next.
        QSettings(PRODUCER_NAME, APP_NAME).clear();
        appstate.coordInfo.setNotifier(&notifier);
        ASSERT_TRUE(appstate.coordInfo.Initialize()) << "the EPSG tables are built beside the test";
        // The expected row counts in the tree test depend on these two steps: the 1000-point SBET
        // track is listed at step 5, and the 25000-point TRJ track 10 seconds apart.
        appstate.missionTreeTimeStep = 10;
        appstate.missionTreeXYStep = 5;
        // Checks the model's consistency whenever it changes during a test. In Fatal mode a broken
        // row insertion or removal ends the test program at once instead of being logged.
        tester = std::make_unique<QAbstractItemModelTester>(panel->model(),
                                                            QAbstractItemModelTester::FailureReportingMode::Fatal);
        panel->setMission(mission, window);
    }
    void TearDown() override
    {
        // The order matters. The tester watches the panel's model, so it goes first. The panel was
        // handed mission and window, which are members of this class and would be destroyed before
        // anything held by the base fixture, so it must go before them.
        tester.reset();
        panel.reset();
        mission.Clear();
        // appstate would otherwise keep the address of this test's notifier after the test is
        // over.
        appstate.coordInfo.setNotifier(nullptr);
        PanelFixture::TearDown();
    }
    // Gives nullptr while the group has no mission row, which is what the tests wait on during a
    // load.
    velkorMission* missionNode() { return qobject_cast<velkorMission*>(model().missions->child(0)); }
    // A hand-made mission in the tree, as the panel builds it after a load.
    velkorMission* showInTree()
    {
        auto* n = new velkorMission(model().missions);
        // The rows are built from what the mission holds at this moment, so a test must fill it
        // before calling showInTree().
        n->populateMission(&mission);
        // Both the group and the mission are ticked, so a test starts with everything shown. The
        // box is set with a bool but read back as a Qt::CheckState number.
        model().missions->setData(node::visCol, true);
        n->setData(node::visCol, true);
        return n;
    }

    Mission mission;
    RecordingMissionWindow window;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

vxtest::MissionSpec twoCameraDrive()
{
    // p2 is taken by the second camera 0.3 s after p1, close enough to count as its companion. p3
    // comes from the first camera 10 s and 100 units of x after p1, so it has no companion and
    // serves as that camera's next photo.
    vxtest::MissionSpec spec;
    spec.cameras = 2;
    spec.photos = {{"p1.jpg", 345600, 500000, 5500000, 100, 90, 0},
                   {"p2.jpg", 345600.3, 500002, 5500000, 100, 90, 1},
                   {"p3.jpg", 345610, 500100, 5500000, 100, 90, 0}};
    spec.sbet = vxtest::straightDrive(40, 500000, 5500000, 10, 345600);
    return spec;
}

} // namespace

TEST_F(MissionPanel, AMissionOpenedFromItsGroupIsReadOnItsThreadAndShown)
{
    const QString mis = vxtest::writeMission(scratch.filePath("drive"), twoCameraDrive());
    dialogs.filesToOpen = {mis};
    QSignalSpy visibility(panel.get(), &ProjectManagerWidget::missionVisibilityChanged);
    panel->addChild(model().missions);
    // Checked before any events are processed, so it shows that addChild() returns while the load
    // is still under way.
    EXPECT_TRUE(panel->isMissionLoading());
    EXPECT_EQ(appstate.coordInfo.GetActiveEPSGCode(), vxtest::kMissionEpsg) << "the mission's system is made active";
    VX_ASSERT_WITHIN(30000, missionNode() != nullptr);
    // The row can appear before the loading flag drops, so the two are waited for separately.
    VX_ASSERT_WITHIN(15000, !panel->isMissionLoading());
    EXPECT_EQ(mission.missionFileName(), mis);
    EXPECT_EQ(missionNode()->data(node::nameCol).toString(), mis);
    EXPECT_EQ(missionNode()->data(node::visCol).toInt(), int(Qt::Checked));
    EXPECT_TRUE(shell.calls.contains("trajectoryControls 1"));
    EXPECT_TRUE(shell.calls.contains("zoomToBox")) << "nothing else is loaded: the views go to the mission";
    ASSERT_TRUE(appstate.coordInfo.isGOSet());
    EXPECT_DOUBLE_EQ(appstate.coordInfo.GetOriginX(), 500000) << "the origin from the first SBET point";
    EXPECT_GE(visibility.size(), 1);
    EXPECT_TRUE(notifier.hasStatus("Mission data analyze ready", mlSuccess));

    // One mission on every path.
    EXPECT_FALSE(panel->doReadMISFile(mis));
    EXPECT_TRUE(notifier.hasStatus("Mission already exists", mlWarning));
    dialogs.filesToOpen = {mis};
    // Drops the warning from the direct call above, so that the next check proves the dialog path
    // gives its own.
    notifier.clear();
    panel->addChild(model().missions);
    EXPECT_TRUE(notifier.hasStatus("Mission already exists", mlWarning));

    // A part of the mission (a camera, a trajectory) is no row of the project: Remove leaves it.
    const int parts = missionNode()->childCount();
    ASSERT_GT(parts, 0);
    select({missionNode()->child(0)});
    panel->removeSelectedItems();
    EXPECT_EQ(missionNode()->childCount(), parts);

    // Removing it forgets the mission and closes its windows.
    select({missionNode()});
    panel->removeSelectedItems();
    // Lets work that the removal left in the event queue run before the mission is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(mission.isEmpty());
    EXPECT_EQ(model().missions->childCount(), 0);
    EXPECT_TRUE(shell.calls.contains("trajectoryControls 0"));

    // A new project (the tree cleared) takes the mission with it too.
    dialogs.filesToOpen = {mis};
    panel->addChild(model().missions);
    VX_ASSERT_WITHIN(30000, missionNode() != nullptr);
    VX_ASSERT_WITHIN(15000, !panel->isMissionLoading());
    panel->clearTree();
    QCoreApplication::processEvents();
    EXPECT_TRUE(mission.isEmpty());
    EXPECT_EQ(model().missions->childCount(), 0);
}

TEST_F(MissionPanel, SecondLoadWhileTheFirstRunsAndBadFilesAreRefused)
{
    const QString mis = vxtest::writeMission(scratch.filePath("drive"), twoCameraDrive());
    ASSERT_TRUE(panel->doReadMISFile(mis));
    // No events are processed between the two calls, so the refusal does not depend on how fast
    // the first load is.
    EXPECT_FALSE(panel->doReadMISFile(mis)) << "the first load still runs";
    VX_ASSERT_WITHIN(30000, missionNode() != nullptr);

    QFile bad1(scratch.filePath("a.mis")), bad2(scratch.filePath("b.mis"));
    for (QFile* f : {&bad1, &bad2}) {
        ASSERT_TRUE(f->open(QIODevice::WriteOnly));
        f->write("[Something else]\n");
        f->close();
    }
    // The loaded mission has to go first, or the bad files would be refused because a mission
    // already exists and their contents would not be tested.
    select({missionNode()});
    panel->removeSelectedItems();
    QCoreApplication::processEvents();
    ASSERT_TRUE(mission.isEmpty());
    notifier.clear();
    dialogs.filesToOpen = {bad1.fileName(), bad2.fileName()};
    panel->readMIS();
    const QStringList boxes = notifier.messageTexts();
    // Two failed files must share one message box that names both, rather than raise a box each.
    ASSERT_EQ(boxes.size(), 1) << boxes.join('\n').toStdString();
    EXPECT_TRUE(boxes[0].contains(bad1.fileName()) && boxes[0].contains(bad2.fileName()));
    EXPECT_TRUE(notifier.hasStatus("Mission data analyze failed", mlError));

}

// Refusals that the panel says itself come once each, in one box that names the file once: a
// pipe, and a mission file without line ends, which is read no further than its first line's
// bound on the GUI thread (whichever way it comes: the open dialog or a project).
TEST_F(MissionPanel, PipesAndFilesWithoutLineEndsAreSaidOnceWithoutReadingThemWhole)
{
    const QString pipe = scratch.filePath("piped.mis");
    // Opening a pipe for reading normally blocks until a writer appears, and none does here. The
    // panel therefore has to recognise the pipe without waiting on it, or the test would hang.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString endless = scratch.filePath("endless.mis");
    {
        // The inner block closes the file, which flushes the two lines to disk before truncate()
        // changes its size.
        QFile f(endless);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[TerraPhoto mission v2]\nDescription=x\n");
    }
    ASSERT_EQ(::truncate(QFile::encodeName(endless).constData(), 2LL << 30), 0);
    struct Case {
        QString file;
        QString reason;
    };
    const Case cases[] = {
        {pipe, notARegularFileText(pipe)},
        {endless, endless + ", line 3: a line longer than 65536 bytes"},
    };
    for (const Case& c : cases) {
        for (const bool dialog : {true, false}) {
            notifier.clear();
            if (dialog) {
                dialogs.filesToOpen = {c.file};
                panel->readMIS();
            } else {
                EXPECT_FALSE(panel->doReadMISFile(c.file));
            }
            const QStringList boxes = notifier.messageTexts();
            ASSERT_EQ(boxes.size(), 1) << boxes.join('\n').toStdString();
            EXPECT_TRUE(boxes[0].contains(c.reason)) << boxes[0].toStdString();
            // The reason text for the endless file already starts with its path, so a box that
            // also put the file name in front would count 2.
            EXPECT_EQ(boxes[0].count(c.file), 1) << boxes[0].toStdString();
            EXPECT_FALSE(panel->isMissionLoading());
        }
    }
}

TEST_F(MissionPanel, TreeRowsSamplesAndNumbering)
{
    mission.missionFileName_ = scratch.filePath("m/run.mis");
    mission.CameraCount = 1;
    mission.cameraInfo.resize(1);
    mission.cameraInfo[0].CamNumber = 1;
    CameraImage image;
    image.ImageFile = "p1.jpg";
    image.Time = 345678.125;
    mission.cameraInfo[0].images.push_back(image);
    // Numbers run on across both formats: the empty SBET trajectory takes 1, the next SBET one 2,
    // and the TRJ ones 3 and 4.
    mission.sbTrajectory.push_back(sbetTrajectory()); // empty: no row, but number 1 is used
    mission.sbTrajectory.push_back(sbetWith({999, 1000}));
    mission.trTrajectory.push_back(trjWith(25000, 0.5));
    mission.trTrajectory.push_back(trjWith(900, 1));
    velkorMission* n = showInTree();

    EXPECT_EQ(rowsOf(n, "Trajectory"), (QStringList{"Trajectory 2 : 1999 pts - SBET format",
                                                    "Trajectory 3 : 25000 pts - TRJ format",
                                                    "Trajectory 4 : 900 pts - TRJ format"}));
    EXPECT_EQ(childNamed(n, "Video")->data(node::nameCol).toString(), "Video :  0");
    node* sbet = childNamed(n, "Trajectory 2");
    // The sizes sit on either side of the limit: 999 points are all listed, while 1000 are thinned
    // to every fifth, giving 1000 / 5 = 200 rows.
    EXPECT_EQ(rowsOf(sbet), (QStringList{"Track 1 :  999 pts - step 1", "Track 2 :  1000 pts - step 5"}));
    EXPECT_EQ(sbet->child(0)->childCount(), 999);
    EXPECT_EQ(sbet->child(1)->childCount(), 200);
    // The second sample is record 5, hence time 1000 + 5 and x 500000 + 5.
    EXPECT_EQ(sbet->child(1)->child(1)->data(node::nameCol).toString(), "GPS time :  1005.000");
    EXPECT_EQ(rowsOf(sbet->child(1)->child(1)), (QStringList{"Lat Lon Alt :  0.000000 0.000000 0.000000",
                                                             "X Y Z :  500005.000 5500000.000 0.000"}));
    node* trj = childNamed(n, "Trajectory 3")->child(0);
    EXPECT_EQ(trj->data(node::nameCol).toString(), "Track 1 :  25000 pts");
    ASSERT_EQ(trj->childCount(), 1250) << "every 20th record: step 2, then 10 s apart";
    // The second sample is record 20, at 2000 + 20 * 0.5 = 2010 seconds.
    EXPECT_EQ(trj->child(1)->data(node::valueCol).toString(), "2010.000");
    EXPECT_EQ(trj->child(1)->childCount(), 1) << "only X Y Z";
    node* small = childNamed(n, "Trajectory 4")->child(0);
    // The short track keeps all its records although they are 1 s apart and the time step is 10.
    EXPECT_EQ(small->childCount(), 900);
    EXPECT_EQ(small->child(0)->child(0)->data(node::nameCol).toString(),
              "Lat Lon Alt :  600000.000000 6000000.000000 0.000000");

    node* camera = childNamed(n, "Camera1");
    ASSERT_NE(camera, nullptr);
    node* picture = childNamed(childNamed(camera, "Pictures"), "Picture");
    EXPECT_EQ(picture->data(node::nameCol).toString(), "Picture :  p1.jpg");
    EXPECT_EQ(childNamed(picture, "Time")->data(node::valueCol).toString(), "345678") << "6 significant digits";
    EXPECT_EQ(childNamed(childNamed(camera, "Calibration Info"), "ImageSize")->data(node::valueCol).toString(), "0 0");
}

TEST_F(MissionPanel, CheckBoxesSwitchCamerasTrajectoriesAndTracks)
{
    mission.missionFileName_ = scratch.filePath("m/run.mis");
    mission.CameraCount = 1;
    mission.cameraInfo.resize(1);
    mission.sbTrajectory.push_back(sbetWith({20, 30, 40}));
    velkorMission* n = showInTree();
    node* traj = childNamed(n, "Trajectory 1");
    sbetTrajectory& t = mission.sbTrajectory[0];
    EXPECT_TRUE(t.getVisible());
    EXPECT_FALSE(appstate.hidePhotoFootprints);

    // Unticking the mission has to reach down to its cameras, trajectories and tracks, and hide
    // the photo footprints as well.
    n->setData(node::visCol, false);
    EXPECT_TRUE(appstate.hidePhotoFootprints);
    EXPECT_FALSE(t.getVisible());
    EXPECT_FALSE(mission.cameraInfo[0].getVisible());
    for (const auto& line : t.trLines)
        EXPECT_FALSE(line.getVisible());
    EXPECT_EQ(n->data(node::visCol).toInt(), int(Qt::Unchecked));
    EXPECT_EQ(traj->data(node::visCol).toInt(), int(Qt::Unchecked));

    QSignalSpy changed(panel.get(), &ProjectManagerWidget::missionVisibilityChanged);
    // The change now travels upwards: one track of three is on, so the trajectory becomes visible
    // but its box is only partially checked.
    traj->child(1)->setData(node::visCol, true);
    EXPECT_TRUE(t.getVisible()) << "ticking a track draws its trajectory";
    EXPECT_TRUE(t.trLines[1].getVisible());
    EXPECT_FALSE(t.trLines[0].getVisible());
    EXPECT_EQ(traj->data(node::visCol).toInt(), int(Qt::PartiallyChecked));
    // The tick alters both a track and its trajectory, yet one signal is expected. It is waited
    // for because it need not have arrived when setData() returns.
    VX_EXPECT_WITHIN(15000, changed.size() == 1);
}

TEST_F(MissionPanel, PicturesOpenFromTheTreeAndAtAPickedPoint)
{
    const QString mis = vxtest::writeMission(scratch.filePath("drive"), twoCameraDrive());
    ASSERT_TRUE(panel->doReadMISFile(mis));
    VX_ASSERT_WITHIN(30000, missionNode() != nullptr);
    node* camera = childNamed(missionNode(), "Camera1");
    auto* picture = dynamic_cast<photoMissionsNode*>(childNamed(camera, "Pictures")->child(0));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->picturePath(), QFileInfo(mis).path() + "/images/cam1/p1.jpg");
    // Opening the same picture twice must give two windows placed side by side, not reuse the
    // first.
    picture->customAction("Open picture");
    picture->customAction("Open picture");
    const auto windows = missionNode()->photoList().windows();
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[1]->geometry().x() - windows[0]->geometry().x(), 420) << "one cell to the right";

    // A point nearest to camera 0's first photo: it and its companion within 0.5 s of camera 1.
    panel->processMissionView(CVector3d(500000.5, 5500000, 0), CVector3d(0, 0, 1));
    photowindows* shown = panel->getPhotoWindows();
    // These windows are kept apart from those opened from the tree: the count is 2 although the
    // two tree windows are still open.
    ASSERT_EQ(shown->windows().size(), 2u);
    EXPECT_TRUE(shown->getWindowForCamera(0)->fileName().endsWith("p1.jpg"));
    EXPECT_TRUE(shown->getWindowForCamera(1)->fileName().endsWith("p2.jpg"));
    EXPECT_EQ(window.carMoves, 1);
    // The load set the origin to x 500000, so a position relative to it would read 100 here. The
    // previous position is the picked photo, and the current one is the next photo of the same
    // camera.
    EXPECT_DOUBLE_EQ(appstate.trajectoryPosition.getX(), 500100) << "world coordinates: at camera 0's second photo";
    EXPECT_DOUBLE_EQ(appstate.trajectoryPrevPosition.getX(), 500000);
    // The two lists are closed separately, since each holds its own windows, and before TearDown()
    // destroys the panel.
    shown->closeAllPhotos();
    missionNode()->photoList().closeAllPhotos();
}
