// The server, mission and media actions offscreen against recording parts: download
// ranges asked of the server manager, the mission view following a trajectory point,
// photo and video windows opened and arranged, and the extent of a view sent over the
// command link with every digit, read from a copy of the camera.
#include "MainWindowPartsFakes.h"
#include "MainWindowTestSupport.h"

#include "Main/MainWindowForm.h"

#include "FunctionStack/CreateBoundBoxServerFunction.h"
#include "FunctionStack/FunctionStack.h"
#include "Renderer/Renderer.h"
#include "Server/VexalServerConnectionInfos.h"
#include "Views/Window/ViewWindow.h"

#include <QSignalSpy>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::ElementsAre;

namespace {

// Each test gets a real window whose parts are swapped for recording ones, so requests, media
// windows and sent messages land in lists to compare. Tests also write to the process-wide
// appstate, and the destructor clears the photo, the movie and the coordinate origin so that the
// next test in the same process does not start with them.
struct MediaStage : WindowStage {
    // Passing false skips the resize and the first frame, which leaves the views without a
    // laid-out viewport; the last test needs exactly that state.
    explicit MediaStage(bool withViews = true)
    {
        window->setParts(parts.all());
        if (withViews) {
            renderer().resize(800, 600);
            renderer().renderFrame();
        }
    }
    ~MediaStage()
    {
        appstate.setPhoto(QString());
        appstate.setMovie(QString());
        appstate.coordInfo.Reset();
    }
    Renderer& renderer() { return *window->getRendererPtr(); }
    // The name, id, project and number set here come back in the recorded request, as in
    // "request:north:id-north:survey:2:...". The record has to be in the list before setVisible,
    // which finds it by name.
    void addConnection(const QString& name, bool visible, const SDoubleBBox& box = {})
    {
        auto* record = new VexalServerConnectionInfo();
        record->m_name = name;
        record->m_ConnectionId = "id-" + name;
        record->m_CurrentProject = "survey";
        record->m_ovNr = "2";
        record->m_bBox = box;
        VexalServerConnectionInfos& connections = window->serverConnections();
        connections.Add(record);
        if (visible)
            connections.setVisible(name);
    }

    RecordingParts parts;
};

// Takes the limits in pairs per axis, not as two corners: box(10, 20, 30, 40, 0, 50) has x from 10
// to 20, y from 30 to 40 and z from 0 to 50. A recorded request shows four of them, in the order x
// min, x max, y min, z max, hence "10.0,20.0,30.0,50.0".
SDoubleBBox box(double x0, double x1, double y0, double y1, double z0, double z1)
{
    SDoubleBBox b;
    b.m_XMin = x0;
    b.m_XMax = x1;
    b.m_YMin = y0;
    b.m_YMax = y1;
    b.m_ZMin = z0;
    b.m_ZMax = z1;
    return b;
}

} // namespace

// Visible connections are the selected ones: "hidden" is in the list throughout but never gets a
// request. The range arrives by two routes, the drawing function's signal and a direct call, and
// both must ask first.
TEST(MainWindowServer, RangesGoToEverySelectedConnectionAfterOneQuestion)
{
    MediaStage stage;
    MainWindow& w = *stage.window;
    w.getVexalServerAreaDefineTrigger();
    EXPECT_THAT(stage.dialogs.messages,
                ElementsAre(QStringLiteral("%1|Information|There is no Vexal Server connection selected for download.")
                                .arg(int(MessageKind::Information))));
    w.getServerBoundBoxFromCommand(box(1, 2, 3, 4, 5, 6));
    EXPECT_TRUE(stage.dialogs.messages.last().contains("None of the server connection is selected."));
    EXPECT_TRUE(stage.parts.calls.isEmpty());

    stage.addConnection("north", true);
    stage.addConnection("hidden", false);
    stage.addConnection("south", true);
    FunctionStack& stack = w.getViewWindow()->getFunctionStack();
    w.getVexalServerAreaDefineTrigger();
    ASSERT_EQ(stack.getFunctionOnTop(), CreateBoundBoxServerFunctionId);

    // The drawn range is confirmed first.
    stage.dialogs.answers = {true};
    // Emits the signal by hand in place of drawing a box. The cast is valid because the assertion
    // above has just established which function is on top of the stack.
    emit static_cast<CreateBoundBoxServerFunction&>(*stack.functionAt(stack.size() - 1))
        .emitServerBoundBox(box(10, 20, 30, 40, 0, 50));
    EXPECT_EQ(stage.parts.calls.size(), 2);
    // Drops the question raised by the drawn range, so that the next check sees the declined one
    // alone.
    stage.dialogs.questions.clear();

    stage.parts.calls.clear();
    stage.dialogs.answers = {false};
    w.getServerBoundBoxFromCommand(box(10, 20, 30, 40, 0, 50));
    EXPECT_THAT(stage.dialogs.questions, ElementsAre("Confirmation|Do you want to download data in selected "
                                                     "range?\nIt can take a while...|No"));
    EXPECT_TRUE(stage.parts.calls.isEmpty());

    stage.dialogs.answers = {true};
    w.getServerBoundBoxFromCommand(box(10, 20, 30, 40, 0, 50));
    // The list was not cleared after the refusal, so two means one declined question and one
    // accepted.
    EXPECT_EQ(stage.dialogs.questions.size(), 2);
    EXPECT_THAT(stage.parts.calls, ElementsAre("request:north:id-north:survey:2:10.0,20.0,30.0,50.0",
                                               "request:south:id-south:survey:2:10.0,20.0,30.0,50.0"));

    // A loaded project's stored ranges are asked again without a question.
    stage.parts.calls.clear();
    w.getServerBoundBoxFromCommand(box(1, 2, 3, 4, 5, 6), false);
    EXPECT_EQ(stage.dialogs.questions.size(), 2);
    EXPECT_EQ(stage.parts.calls.size(), 2);
}

// The connection is not visible, yet it is asked, since here it is picked by name; an unknown name
// sends nothing. The origin is added per axis: 5481000 + 100 gives 5481100 and 6000 + 300 gives
// 6300, while the height stays 20 because the origin's z is 0.
TEST(MainWindowServer, WholeProjectIsTheRecordsBoxShiftedByTheOrigin)
{
    MediaStage stage;
    MainWindow& w = *stage.window;
    stage.addConnection("north", false, box(100, 200, 300, 400, 10, 20));
    appstate.coordInfo.SetOrigin(5481000, 6000, 0);
    w.getServerData("nowhere");
    EXPECT_TRUE(stage.parts.calls.isEmpty());
    w.getServerData("north");
    EXPECT_THAT(stage.parts.calls, ElementsAre("request:north:id-north:survey:2:5481100.0,5481200.0,6300.0,20.0"));
    EXPECT_TRUE(stage.dialogs.questions.isEmpty());
}

TEST(MainWindowMission, TrajectoryPointAndVideoUpdates)
{
    MediaStage stage;
    MainWindow& w = *stage.window;
    w.processMissionView(CVector3d(7, 0, 0), CVector3d(1, 0, 0));
    EXPECT_THAT(stage.parts.calls, ElementsAre("processMissionView:7:0", "processMissionView_Update:7:0"));

    QSignalSpy gl(&w, &MainWindow::updateGLView);
    QSignalSpy photos(&w, &MainWindow::showPhotosOnTrajectoryPoint);
    // A global setting, put back at the end of the test because the stage's destructor does not
    // restore it.
    const bool saved = appstate.openImagesWithVideo;
    appstate.openImagesWithVideo = false;
    w.updateView();
    EXPECT_EQ(gl.size(), 1);
    EXPECT_EQ(photos.size(), 0);
    appstate.openImagesWithVideo = true;
    appstate.trajectoryPosition = double3(1, 2, 3);
    w.updateView();
    // One signal after two updates: the first ran with the setting off and added none.
    ASSERT_EQ(photos.size(), 1);
    EXPECT_EQ(photos.first().at(0).value<CVector3d>().m_Y, 2);
    EXPECT_TRUE(photos.first().at(2).toBool());
    appstate.openImagesWithVideo = saved;
}

TEST(MainWindowMedia, PhotosTileByTheArrangementAndBadOnesAreRefused)
{
    MediaStage stage;
    MainWindow& w = *stage.window;
    // The same name in lower case is accepted further down, so the extension's case decides here,
    // and the refusal comes before any photo window is asked for.
    appstate.setPhoto(stage.dir.filePath("PHOTO.JPG"));
    w.showImage();
    EXPECT_THAT(stage.dialogs.messages, ElementsAre(QStringLiteral("%1|Vexal Viewer|%2 is not image file")
                                                        .arg(int(MessageKind::Warning))
                                                        .arg(stage.dir.filePath("PHOTO.JPG"))));
    EXPECT_TRUE(stage.parts.calls.isEmpty());

    appstate.setPhoto(stage.dir.filePath("photo.jpg"));
    // Showing the same photo again opens another window each time. Windows are 420 wide and start
    // at x = 20, so four fill a row at 20, 440, 860 and 1280; the fifth returns to x = 20 one
    // height lower, at 60 + 330 = 390.
    for (int i = 0; i < 5; ++i)
        w.showImage();
    EXPECT_EQ(stage.parts.calls.filter("viewPhoto:"),
              QStringList({"viewPhoto:20,60,420,330", "viewPhoto:440,60,420,330", "viewPhoto:860,60,420,330",
                           "viewPhoto:1280,60,420,330", "viewPhoto:20,390,420,330"}));

    stage.dialogs.messages.clear();
    appstate.setPhoto(stage.dir.filePath("broken.jpg"));
    w.showImage();
    ASSERT_EQ(stage.dialogs.messages.size(), 1);
    EXPECT_TRUE(stage.dialogs.messages.first().contains("Cannot read the picture")) << "the window's own text";

    // Arranged again from the window's corner; the videos go below.
    appstate.setMovie(stage.dir.filePath("run.webm"));
    w.playMovie();
    EXPECT_TRUE(stage.parts.calls.contains("viewMovie"));
    w.move(0, 0);
    w.resetWindowsPositions();
    QList<QWidget*> photos;
    QWidget* video = nullptr;
    // The media windows are children of the main window, and the fakes' C++ types tell photos from
    // the video. The search order is not relied on, so the loop below accepts any photo at the
    // expected place.
    for (QWidget* child : w.findChildren<QWidget*>()) {
        if (dynamic_cast<RecordingParts::Photo*>(child))
            photos << child;
        if (dynamic_cast<RecordingParts::Video*>(child))
            video = child;
    }
    ASSERT_TRUE(video);
    // Read back after the move, as the platform may not put the window exactly at 0, 0; the
    // expected places are offsets from where it really is.
    const QPoint at = w.pos();
    EXPECT_EQ(video->geometry(), QRect(at.x() + 62, at.y() + 456, 420, 330));
    bool secondRow = false;
    for (QWidget* photo : photos)
        secondRow = secondRow || photo->geometry() == QRect(at.x() + 104, at.y() + 93 + 330, 420, 330);
    EXPECT_TRUE(secondRow) << "the fifth photo starts the second row";

    // A video's position updates reach the views.
    QSignalSpy gl(&w, &MainWindow::updateGLView);
    ASSERT_TRUE(stage.parts.updateView);
    // Calls the update callback directly, in place of a playing video reporting a new position.
    stage.parts.updateView();
    EXPECT_EQ(gl.size(), 1);
    w.closeMissionWindows();
}

TEST(MainWindowCommandLink, ViewExtentIsSentWithEveryDigitAndTheCamerasStayPut)
{
    MediaStage stage;
    MainWindow& w = *stage.window;
    Renderer& r = stage.renderer();
    w.autoSplitFunc(1);
    r.renderFrame();
    ASSERT_TRUE(r.getView(2));
    // With view 2 following view 1, even a brief turn of the leader's real camera would show in
    // the follower, which the check after the send would catch.
    r.getView(2)->linkTo(r.getView(1));
    appstate.coordInfo.SetOrigin(5481000, 6000, 0);
    r.setCameraRight(1); // not from the top: the send must not turn it
    // Copies taken after the turn to the right and before the send, so they hold the state that
    // sending has to leave alone.
    const CVector3d leaderEye = r.getView(1)->camera->getOrigin();
    const CVector3d leaderAxis = r.getView(1)->camera->getZAxis();
    const CVector3d followerEye = r.getView(2)->camera->getOrigin();

    w.sendViewCoords(true);
    ASSERT_EQ(stage.parts.sent.size(), 1);
    EXPECT_EQ(r.getView(1)->camera->getOrigin(), leaderEye);
    EXPECT_EQ(r.getView(1)->camera->getZAxis(), leaderAxis);
    EXPECT_EQ(r.getView(2)->camera->getOrigin(), followerEye) << "the linked view did not move";

    // What the top camera shows, read here by turning the view for real.
    r.setCameraTop(1);
    // Turning view 1 for real is possible only now that the unchanged cameras have been checked.
    // The range is relative to the origin, which is why the expected values add 5481000 and 6000.
    const SDoubleRect range = r.getView(1)->getRange();
    const QMap<QString, QString>& sent = stage.parts.sent.first();
    EXPECT_EQ(sent.value("viewId"), "1");
    const std::pair<const char*, double> expected[] = {{"minX", 5481000 + range.m_XMin},
                                                       {"maxX", 5481000 + range.m_XMax},
                                                       {"minY", 6000 + range.m_YMin},
                                                       {"maxY", 6000 + range.m_YMax}};
    for (const auto& [key, value] : expected) {
        // Compared exactly, so the text must convert back to the very same double. With six
        // significant digits 5481123.25 would become 5.48112e+06 and be off by more than three
        // units.
        EXPECT_EQ(sent.value(key).toDouble(), value) << key << " " << sent.value(key).toStdString();
        EXPECT_FALSE(sent.value(key).contains('e')) << "no six-digit exponent form: " << sent.value(key).toStdString();
    }
}

TEST(MainWindowCommandLink, NothingIsSentWithoutAView)
{
    MediaStage stage(false);
    // The display settings published at start-up may have made view 1, but not laid it out.
    const ViewPtr view = stage.renderer().getView(stage.renderer().getLastClickViewId());
    // Either state counts as having no view: none was made, or one exists with a viewport of zero
    // width and so has no extent to send.
    ASSERT_TRUE(!view || view->viewport.getWidth() == 0);
    stage.window->sendViewCoords(true);
    EXPECT_TRUE(stage.parts.sent.isEmpty());
}
