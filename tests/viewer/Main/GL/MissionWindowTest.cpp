// A mission end to end on the test command's virtual display (Mesa's software OpenGL): a
// generated mission (an SBET drive, photos looking north, a WebM video) opened from the
// Mission group draws its track and photo footprints; a click on the track with the
// trajectory tool opens the nearest photo; "Open video" plays the video and the car's red
// ball moves along the track; a play asked for while the video opens plays; a video that
// cannot be played is reported by name and reason. Skips without a display, without
// GStreamer's tools or without a WebM decoder in Qt Multimedia.
#include "NeedsDisplay.h"
#include "ProgramWindow.h"
#include "ViewMouse.h"

#include "Commands/CommandLinkFrame.h"
#include "Commands/ServerCommandsParser.h"
#include "FunctionStack/FunctionId.h"
#include "FunctionStack/FunctionStack.h"
#include "Shortcuts/CmdShortcut.h"
#include "Shortcuts/ShortcutMainMenu.h"

#include "Common/StartupFile.h"
#include "Main/MainWindow.h"
#include "Main/UnattendedDialogs.h"
#include "Missions/Mission.h"
#include "Missions/Windows/PhotoWindow.h"
#include "Missions/Windows/VideoWindow.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "ProjectManager/Tree/MissionGroupNode.h"
#include "ProjectManager/Tree/MissionNodes.h"
#include "ProjectManager/Tree/treeModel.h"
#include "Renderer/Renderer.h"
#include "Settings/ViewerState.h"
#include "Views/Window/ViewWindow.h"
#include "support/MissionFixtures.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMediaFormat>
#include <QMediaPlayer>
#include <QOpenGLWidget>
#include <QPointer>
#include <QPushButton>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QShortcut>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

namespace {

class MissionAnswers : public UnattendedDialogs {
public:
    QStringList files;
    QStringList warnings; // the texts of the warning boxes, in order
    QStringList getOpenFileNames(QWidget*, const QString&, const QString&, const QString&) override { return files; }
    void message(QWidget* parent, MessageKind kind, const QString& title, const QString& text) override
    {
        if (kind == MessageKind::Warning)
            warnings << text;
        UnattendedDialogs::message(parent, kind, title, text);
    }
};

// Why Qt Multimedia cannot decode the mission videos (VP8 in WebM) here; empty when it can.
// Only the codec is asked: Qt 6.4's GStreamer back end reads WebM without listing it.
QString webmDecodingMissing()
{
    QMediaFormat any;
    if (!any.supportedVideoCodecs(QMediaFormat::Decode).contains(QMediaFormat::VideoCodec::VP8))
        return QStringLiteral("Qt Multimedia has no VP8 decoder (GStreamer's good plug-ins)");
    return QString();
}

bool isRed(QRgb p) { return qRed(p) > 170 && qGreen(p) < 80 && qBlue(p) < 80; }
bool isLit(QRgb p) { return qRed(p) + qGreen(p) + qBlue(p) > 90; }

int count(const QImage& image, const QRect& area, bool (*test)(QRgb))
{
    int n = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            n += test(image.pixel(x, y)) ? 1 : 0;
    return n;
}

QRect around(QPoint p, int half) { return QRect(p.x() - half, p.y() - half, 2 * half + 1, 2 * half + 1); }

// The view as the window paints it next (the camera just set, the missions just loaded).
QImage frame(Renderer& r, QOpenGLWidget& gl)
{
    QSignalSpy painted(&gl, &QOpenGLWidget::frameSwapped);
    r.forceRenderingEngineRepaint();
    if (!painted.wait(60000) && painted.isEmpty())
        return QImage();
    return gl.grabFramebuffer();
}

// The real window shown as the program shows it, its file dialogs answered by `answers`;
// "Send coords" goes to `commandLinkPort` (0: the command link's own port).
std::unique_ptr<MainWindow> showWindow(MissionAnswers& answers, quint16 commandLinkPort = 0)
{
    return programWindow(answers, {}, true, commandLinkPort);
}

// View 1 from above, orthographic, over the drive east from (x0, y0).
void lookAtDrive(Renderer& r, double x0, double y0)
{
    const CVector3d o = appstate.coordInfo.GetOrigin();
    Camera& camera = *r.getView(1)->camera;
    camera.setProjection(CAMERA_PROJECTION_ORTHO);
    camera.setCamera(CVector3d(x0 + 200 - o.m_X, y0 - o.m_Y, 2000), CVector3d(0, 0, -1), CVector3d(0, 1, 0));
    r.getView(1)->zoomBoundingBox(
        SDoubleBBox{x0 - 20 - o.m_X, y0 - 60 - o.m_Y, 90 - o.m_Z, x0 + 420 - o.m_X, y0 + 60 - o.m_Y, 110 - o.m_Z});
}

// A 400 m drive east from (x0, y0), one SBET point a second, with `photoCount` photos of
// camera 1 every 100 m looking north.
vxtest::MissionSpec driveEast(double x0, double y0, int photoCount)
{
    vxtest::MissionSpec spec;
    spec.sbet = vxtest::straightDrive(41, x0, y0, 10, 345600, 1);
    for (int i = 0; i < photoCount; ++i)
        spec.photos.push_back({QStringLiteral("p%1.jpg").arg(i), 345600.0 + 10 * i, x0 + 100 * i, y0, 100, 0, 0});
    return spec;
}

// A place of the drive in the views' coordinates, 100 m up.
CVector3d onDrive(double x, double y)
{
    const CVector3d o = appstate.coordInfo.GetOrigin();
    return CVector3d(x - o.m_X, y - o.m_Y, 100 - o.m_Z);
}

node* findNode(node* n, const QString& type)
{
    if (n->getType() == type)
        return n;
    for (node* c : n->childs)
        if (node* found = findNode(c, type))
            return found;
    return nullptr;
}

// A program listening on the command link, on a free port of the loopback address: it keeps
// every command document that arrives.
class CommandLinkPeer {
public:
    CommandLinkPeer() { m_server.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return m_server.serverPort(); }
    // The documents received so far (reads what has arrived).
    QStringList documents()
    {
        while (QTcpSocket* socket = m_server.nextPendingConnection())
            m_links.push_back({socket, {}});
        for (Link& link : m_links) {
            link.reader.append(link.socket->readAll());
            while (const std::optional<QString> document = link.reader.next())
                m_documents << *document;
        }
        return m_documents;
    }

private:
    struct Link {
        QTcpSocket* socket;
        CommandLinkFrame::FrameReader reader;
    };
    QTcpServer m_server;
    std::vector<Link> m_links;
    QStringList m_documents;
};

CmdShortcut* hotKeyCommand(MainWindow& w, const QString& name)
{
    for (CmdShortcut* command : w.getShortcutMainMenu()->getFunctions())
        if (command->getName() == name)
            return command;
    return nullptr;
}

} // namespace

TEST(MissionWindow, TrackFootprintsNearestPhotoAndACarThatFollowsTheVideo)
{
    VX_SKIP_WITHOUT_GL();
    QTemporaryDir dir;
    const QString webm = vxtest::makeWebm(dir.path(), "made.webm");
    if (webm.isEmpty())
        GTEST_SKIP() << "gst-launch-1.0 with vp8enc and webmmux is needed to make the video";

    // A 400 m drive east, one SBET point a second; photos every 100 m looking north.
    const double x0 = 500000, y0 = 5500000;
    vxtest::MissionSpec spec;
    spec.sbet = vxtest::straightDrive(41, x0, y0, 10, 345600, 1);
    for (int i = 0; i < 5; ++i)
        spec.photos.push_back({QStringLiteral("p%1.jpg").arg(i), 345600.0 + 10 * i, x0 + 100 * i, y0, 100, 0, 0});
    spec.videos = {"cam1-345600-345606.webm"};
    spec.videoSource = webm;
    const QString mis = vxtest::writeMission(dir.filePath("drive"), spec);

    MissionAnswers answers;
    answers.files = {mis};
    const std::unique_ptr<MainWindow> window = showWindow(answers);
    MainWindow& w = *window;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    appstate.openImagesWithVideo = false;

    // Opened from the Mission group's "&Add".
    ProjectManagerWidget& panel = *w.getProjectMngr();
    panel.dispatchMenuEntry(panel.model()->missions, "&Add");
    VX_ASSERT_WITHIN(60000, panel.model()->missions->childCount() == 1);
    Renderer& r = *w.getRendererPtr();
    auto* gl = qobject_cast<QOpenGLWidget*>(w.getViewWindow()->getRenderingEngineWidget());
    ASSERT_TRUE(gl);
    const CVector3d o = appstate.coordInfo.GetOrigin();
    auto local = [&](double x, double y) { return CVector3d(x - o.m_X, y - o.m_Y, 100 - o.m_Z); };
    lookAtDrive(r, x0, y0);
    QImage shown = frame(r, *gl);
    ASSERT_FALSE(shown.isNull());

    ViewMouse mouse(*gl, r);
    const QPoint onTrack = mouse.at(local(x0 + 150, y0));
    const QPoint offTrack = mouse.at(local(x0 + 150, y0 - 40));
    EXPECT_GE(count(shown, QRect(onTrack.x() - 10, onTrack.y() - 1, 21, 3), isLit), 15) << "the track is drawn";
    EXPECT_EQ(count(shown, around(offTrack, 5), isLit), 0) << "and nothing beside it";
    // The wedge of the photo at 200 m opens north, off the track.
    const QPoint wedge = mouse.at(local(x0 + 200, y0 + 1.8));
    EXPECT_GE(count(shown, around(wedge, 2), isLit), 2) << "a photo footprint";

    // The trajectory tool: a click near the photo at 300 m shows it.
    w.actionShow_data_on_trajectory_point_setActive(true);
    mouse.click(local(x0 + 290, y0 + 2));
    photowindows& photos = *panel.getPhotoWindows();
    ASSERT_EQ(photos.windows().size(), 1u);
    EXPECT_TRUE(photos.windows()[0]->fileName().endsWith("p3.jpg")) << photos.windows()[0]->fileName().toStdString();
    EXPECT_TRUE(photos.windows()[0]->isVisible());
    // It opens clear of the window's menus and tool bars.
    const QRect photo = photos.windows()[0]->frameGeometry();
    EXPECT_GE(photo.top(), w.centralWidget()->mapToGlobal(QPoint(0, 0)).y())
        << photo.x() << "," << photo.y() << " over the menus";
    w.actionShow_data_on_trajectory_point_setActive(false);

    // "Open video": it plays, and the car's red ball moves along the track.
    auto* video = dynamic_cast<videoMissionsNode*>(findNode(panel.model()->missions, "video_mission_node"));
    ASSERT_NE(video, nullptr);
    answers.warnings.clear();
    video->customAction("Open video");
    ASSERT_EQ(panel.getVideoWindows()->windows().size(), 1u);
    VideoWindow& player = *panel.getVideoWindows()->windows()[0];
    if (const QString missing = webmDecodingMissing(); !missing.isEmpty())
        GTEST_SKIP() << "the car half is not run: " << missing.toStdString();
    VX_ASSERT_WITHIN(30000, player.player().isPlaying() && player.player().position() > 0);
    EXPECT_TRUE(player.isPlaying());
    EXPECT_TRUE(answers.warnings.isEmpty()) << answers.warnings.join('\n').toStdString();
    VX_ASSERT_WITHIN(30000, appstate.trajectoryPosition.getX() > x0);
    // The grab draws the car where the application state has it at that moment.
    const QImage early = frame(r, *gl);
    const double firstX = appstate.trajectoryPosition.getX();
    const QPoint carEarly = mouse.at(local(firstX, y0));
    EXPECT_GE(count(early, around(carEarly, 8), isRed), 12) << "the red ball at the car";
    VX_ASSERT_WITHIN(30000, appstate.trajectoryPosition.getX() >= firstX + 30);
    const QImage later = frame(r, *gl);
    const double laterX = appstate.trajectoryPosition.getX();
    EXPECT_GE(count(later, around(mouse.at(local(laterX, y0)), 8), isRed), 12) << "the ball moved on";
    EXPECT_LT(count(later, around(carEarly, 8), isRed), count(early, around(carEarly, 8), isRed))
        << "and left its earlier place";
    w.close();
}

// Qt Multimedia's player asked to play as soon as it reports video, while the file is still
// being opened and its frames widget is just coming up (as the video window asks): the play
// waits until the file has loaded, and the video plays. Asked for at once, Qt 6.4's
// GStreamer player stayed paused for good. The folder has a non-Latin name.
TEST(MissionWindow, APlayAskedForWhileTheVideoOpensPlays)
{
    VX_SKIP_WITHOUT_DISPLAY();
    if (const QString missing = webmDecodingMissing(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("przejazd-żółw")));
    const QString webm =
        vxtest::makeWebm(dir.filePath(QStringLiteral("przejazd-żółw")), "cam1-345600-345606.webm");
    if (webm.isEmpty())
        GTEST_SKIP() << "gst-launch-1.0 with vp8enc and webmmux is needed to make the video";

    // The player goes before the widget it draws into, as in the video window.
    struct Player {
        QtVideoPlayer* player = new QtVideoPlayer;
        QPointer<QWidget> frames = player->videoWidget();
        ~Player()
        {
            delete player;
            delete frames.data();
        }
    } p;
    QtVideoPlayer& player = *p.player;
    QObject::connect(&player, &IVideoPlayer::hasVideoChanged, &player, [&](bool hasVideo) {
        if (hasVideo)
            player.play();
    });
    player.setSource(webm);
    p.frames->show();
    VX_ASSERT_WITHIN(30000, player.isPlaying() && player.position() > 0);
}

// A mission video that cannot be played (a file left empty by an interrupted copy, in a
// folder with a non-Latin name): the user is told once, by a warning naming the file and the
// player's reason, and the window stays, paused.
TEST(MissionWindow, AVideoThatCannotBePlayedIsReportedWithItsFileAndReason)
{
    VX_SKIP_WITHOUT_GL();
    QTemporaryDir dir;
    vxtest::MissionSpec spec;
    spec.sbet = vxtest::straightDrive(41, 500000, 5500000, 10, 345600, 1);
    spec.videos = {"cam1-345600-345606.webm"};
    const QString mis = vxtest::writeMission(dir.filePath(QStringLiteral("przejazd-łódź")), spec);

    MissionAnswers answers;
    answers.files = {mis};
    const std::unique_ptr<MainWindow> window = showWindow(answers);
    MainWindow& w = *window;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ProjectManagerWidget& panel = *w.getProjectMngr();
    panel.dispatchMenuEntry(panel.model()->missions, "&Add");
    VX_ASSERT_WITHIN(60000, panel.model()->missions->childCount() == 1);

    auto* video = dynamic_cast<videoMissionsNode*>(findNode(panel.model()->missions, "video_mission_node"));
    ASSERT_NE(video, nullptr);
    answers.warnings.clear();
    video->customAction("Open video");
    ASSERT_EQ(panel.getVideoWindows()->windows().size(), 1u);
    VideoWindow& player = *panel.getVideoWindows()->windows()[0];
    VX_ASSERT_WITHIN(30000, !answers.warnings.isEmpty());
    const QString text = answers.warnings.first();
    EXPECT_TRUE(text.contains(QStringLiteral("przejazd-łódź")) && text.contains("cam1-345600-345606.webm"))
        << text.toStdString();
    const QString reason = text.section(QStringLiteral("cannot be played: "), 1);
    EXPECT_FALSE(reason.trimmed().isEmpty()) << text.toStdString();
    // The player has ended on the file (a second error of it would come with that, at once).
    const QMediaPlayer* media = player.player().findChild<QMediaPlayer*>();
    ASSERT_NE(media, nullptr);
    VX_EXPECT_WITHIN(30000, media->mediaStatus() == QMediaPlayer::InvalidMedia) << int(media->mediaStatus());
    QCoreApplication::processEvents();
    EXPECT_EQ(answers.warnings.size(), 1) << answers.warnings.join('\n').toStdString();
    EXPECT_FALSE(player.isPlaying());
    EXPECT_FALSE(player.player().isPlaying());
    EXPECT_EQ(player.playButton().text(), ">");
    EXPECT_TRUE(player.isVisible());
    w.close();
}

// An image list written as "Key=value" lines, as hand-made lists are: the photos land on their
// cameras under their own names, and the trajectory tool opens the right camera's photo.
TEST(MissionWindow, AKeyedImageListPutsEachPhotoOnItsCamera)
{
    VX_SKIP_WITHOUT_GL();
    QTemporaryDir dir;
    const double x0 = 500000, y0 = 5500000;
    vxtest::MissionSpec spec;
    spec.cameras = 2;
    spec.keyedImageList = true;
    spec.sbet = vxtest::straightDrive(41, x0, y0, 10, 345600, 1);
    for (int i = 0; i < 4; ++i)
        spec.photos.push_back({QStringLiteral("p%1.jpg").arg(i), 345600.0 + 10 * i, x0 + 100 * i, y0, 100, 0, i % 2});
    const QString mis = vxtest::writeMission(dir.filePath("drive"), spec);

    MissionAnswers answers;
    answers.files = {mis};
    const std::unique_ptr<MainWindow> window = showWindow(answers);
    MainWindow& w = *window;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

    ProjectManagerWidget& panel = *w.getProjectMngr();
    panel.dispatchMenuEntry(panel.model()->missions, "&Add");
    VX_ASSERT_WITHIN(60000, panel.model()->missions->childCount() == 1);
    const Mission& mission = *panel.mission();
    ASSERT_EQ(mission.cameraInfo.size(), 2u);
    for (int c = 0; c < 2; ++c) {
        const std::vector<CameraImage>& images = mission.cameraInfo[size_t(c)].images;
        ASSERT_EQ(images.size(), 2u) << "camera " << c + 1;
        for (int k = 0; k < 2; ++k) {
            const int i = 2 * k + c;
            EXPECT_EQ(images[size_t(k)].ImageFile, QStringLiteral("p%1.jpg").arg(i));
            EXPECT_DOUBLE_EQ(images[size_t(k)].Time, 345600.0 + 10 * i);
            EXPECT_DOUBLE_EQ(images[size_t(k)].Xyz.getX(), x0 + 100 * i);
        }
    }

    Renderer& r = *w.getRendererPtr();
    auto* gl = qobject_cast<QOpenGLWidget*>(w.getViewWindow()->getRenderingEngineWidget());
    ASSERT_TRUE(gl);
    const CVector3d o = appstate.coordInfo.GetOrigin();
    auto local = [&](double x, double y) { return CVector3d(x - o.m_X, y - o.m_Y, 100 - o.m_Z); };
    lookAtDrive(r, x0, y0);
    frame(r, *gl);

    // The photo at 300 m is the second camera's.
    ViewMouse mouse(*gl, r);
    w.actionShow_data_on_trajectory_point_setActive(true);
    mouse.click(local(x0 + 290, y0 + 2));
    photowindows& photos = *panel.getPhotoWindows();
    ASSERT_EQ(photos.windows().size(), 1u);
    EXPECT_TRUE(photos.windows()[0]->fileName().endsWith("images/cam2/p3.jpg"))
        << photos.windows()[0]->fileName().toStdString();
    w.actionShow_data_on_trajectory_point_setActive(false);
    w.close();
}

// A camera's photo window opens beside the window's contents, clear of its menus and tool
// bars, on the screen; moved by the user and closed with its title-bar button, the next pick
// shows it where it was moved, and so does a new window of that camera (the list closed).
TEST(MissionWindow, APhotoWindowOpensClearOfTheMenusAndComesBackWhereItWasMoved)
{
    VX_SKIP_WITHOUT_GL();
    // What an earlier test of this process left of the places is not this test's.
    ASSERT_TRUE(StartupFile::writeUserSettings([](QSettings& s) { s.remove(QStringLiteral("FloatingWindows")); }));
    QTemporaryDir dir;
    const double x0 = 500000, y0 = 5500000;
    MissionAnswers answers;
    answers.files = {vxtest::writeMission(dir.filePath("drive"), driveEast(x0, y0, 4))};
    const std::unique_ptr<MainWindow> window = showWindow(answers);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    MainWindow& w = *window;
    ProjectManagerWidget& panel = *w.getProjectMngr();
    panel.dispatchMenuEntry(panel.model()->missions, "&Add");
    VX_ASSERT_WITHIN(60000, panel.model()->missions->childCount() == 1);
    auto* gl = qobject_cast<QOpenGLWidget*>(w.getViewWindow()->getRenderingEngineWidget());
    ASSERT_TRUE(gl);
    lookAtDrive(*w.getRendererPtr(), x0, y0);
    frame(*w.getRendererPtr(), *gl);
    ViewMouse mouse(*gl, *w.getRendererPtr());
    w.actionShow_data_on_trajectory_point_setActive(true);
    photowindows& photos = *panel.getPhotoWindows();
    const auto shownPhoto = [&]() -> photowindow* {
        mouse.click(onDrive(x0 + 290, y0 + 2));
        if (photos.windows().size() != 1u)
            return nullptr;
        photowindow* shown = photos.windows()[0];
        return shown->isVisible() && shown->fileName().endsWith("p3.jpg") ? shown : nullptr;
    };

    photowindow* photo = shownPhoto();
    ASSERT_TRUE(photo);
    const QRect placed = photo->frameGeometry();
    const QRect menus(w.menuBar()->mapToGlobal(QPoint(0, 0)), w.menuBar()->size());
    EXPECT_FALSE(placed.intersects(menus)) << placed.x() << "," << placed.y() << " over the menus";
    EXPECT_GE(placed.top(), w.centralWidget()->mapToGlobal(QPoint(0, 0)).y()) << "over the tool bars";
    EXPECT_TRUE(w.screen()->availableGeometry().contains(placed));

    // Moved by the user and closed: the next pick shows it there.
    const QPoint moved = photo->pos() + QPoint(120, 70);
    photo->move(moved);
    VX_ASSERT_WITHIN(15000, photo->pos() == moved);
    photo->close();
    VX_ASSERT_WITHIN(15000, !photo->isVisible());
    photo = shownPhoto();
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->pos(), moved);

    // A new window of that camera.
    photos.closeAllPhotos();
    photo = shownPhoto();
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->pos(), moved);
    w.actionShow_data_on_trajectory_point_setActive(false);
    w.close();
}

// A window closed while its mission loads, the image list being 2 GB of one line: the loader
// stops at the line's bound or at the cancel of the close, the load ends without a mission,
// and the window goes without waiting for a read of the whole file.
TEST(MissionWindow, AWindowClosedWhileAnEndlessImageListLoadsLetsTheLoaderGo)
{
    VX_SKIP_WITHOUT_GL();
    QTemporaryDir dir;
    vxtest::MissionSpec spec;
    spec.sbet = vxtest::straightDrive(41, 500000, 5500000, 10, 345600, 1);
    const QString mis = vxtest::writeMission(dir.filePath("drive"), spec);
    const QString iml = QFileInfo(mis).absolutePath() + "/run.iml";
    {
        QFile f(iml);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("[TerraPhoto image list v5]\n");
    }
    ASSERT_EQ(::truncate(QFile::encodeName(iml).constData(), 2LL << 30), 0); // a hole: nothing on disk

    MissionAnswers answers;
    answers.files = {mis};
    std::unique_ptr<MainWindow> window = showWindow(answers);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    ProjectManagerWidget& panel = *window->getProjectMngr();
    panel.dispatchMenuEntry(panel.model()->missions, "&Add");
    window->close();
    VX_ASSERT_WITHIN(60000, !panel.isMissionLoading());
    EXPECT_TRUE(panel.mission()->isEmpty());
    EXPECT_EQ(panel.model()->missions->childCount(), 0);
    window.reset();
}

// The trajectory-point pick and "Send coords" as a user reaches them: the form's action, the
// mission entry's menu in the project tree and the hot keys' "Mission" commands. Each start
// of the pick shows its helper window and makes the next click show the nearest photo; Escape
// ends it and closes the helper window; each send reaches a program
// listening on the command link with the extent of view 1 from above.
TEST(MissionWindow, ThePickAndSendCoordsAreReachedFromTheMenuTheHotKeysAndTheAction)
{
    VX_SKIP_WITHOUT_GL();
    QTemporaryDir dir;
    const double x0 = 500000, y0 = 5500000;
    const QString mis = vxtest::writeMission(dir.filePath("drive"), driveEast(x0, y0, 5));

    CommandLinkPeer peer;
    ASSERT_NE(peer.port(), 0);
    MissionAnswers answers;
    answers.files = {mis};
    const std::unique_ptr<MainWindow> window = showWindow(answers, peer.port());
    MainWindow& w = *window;
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    auto* pickAction = w.findChild<QAction*>("actionShow_data_on_trajectory_point");
    ASSERT_TRUE(pickAction);
    EXPECT_FALSE(pickAction->isEnabled()) << "no mission yet";

    ProjectManagerWidget& panel = *w.getProjectMngr();
    panel.dispatchMenuEntry(panel.model()->missions, "&Add");
    VX_ASSERT_WITHIN(60000, panel.model()->missions->childCount() == 1);
    EXPECT_TRUE(pickAction->isEnabled());
    Renderer& r = *w.getRendererPtr();
    auto* gl = qobject_cast<QOpenGLWidget*>(w.getViewWindow()->getRenderingEngineWidget());
    ASSERT_TRUE(gl);
    const CVector3d o = appstate.coordInfo.GetOrigin();
    auto local = [&](double x, double y) { return CVector3d(x - o.m_X, y - o.m_Y, 100 - o.m_Z); };
    lookAtDrive(r, x0, y0);
    frame(r, *gl);
    ViewMouse mouse(*gl, r);
    FunctionStack& stack = w.getViewWindow()->getFunctionStack();
    photowindows& photos = *panel.getPhotoWindows();
    QShortcut* escape = nullptr;
    for (QShortcut* shortcut : w.findChildren<QShortcut*>())
        if (shortcut->key() == QKeySequence(Qt::Key_Escape))
            escape = shortcut;
    ASSERT_TRUE(escape);

    node* missionNode = findNode(panel.model()->missions, "velkor_mission");
    ASSERT_NE(missionNode, nullptr);
    {
        const std::unique_ptr<QMenu> menu(missionNode->createMenu(&panel));
        QStringList entries;
        for (const QAction* action : menu->actions())
            entries << action->text();
        EXPECT_TRUE(entries.contains("Show data on trajectory point") && entries.contains("Send coords"))
            << entries.join('|').toStdString();
    }
    EXPECT_TRUE(w.getShortcutMainMenu()->getCategoriesMap().value(Cmd_Mission) == "Mission");
    CmdShortcut* pickKey = hotKeyCommand(w, "Mission.ShowDataOnTrajectoryPoint");
    CmdShortcut* sendKey = hotKeyCommand(w, "Mission.SendCoords");
    ASSERT_TRUE(pickKey && sendKey);

    struct Start {
        const char* how;
        std::function<void()> start;
        double photoX;
        const char* photo;
    };
    const Start starts[] = {
        {"the form's action", [&] { pickAction->trigger(); }, 300, "p3.jpg"},
        {"the mission entry's menu",
         [&] { panel.dispatchMenuEntry(missionNode, "Show data on trajectory point"); }, 100, "p1.jpg"},
        {"the hot key's command", [&] { pickKey->execute(); }, 200, "p2.jpg"},
    };
    for (const Start& start : starts) {
        SCOPED_TRACE(start.how);
        photos.closeAllPhotos();
        stack.startIdleFunction();
        start.start();
        EXPECT_EQ(stack.getFunctionOnTop(), ShowDataOnTrajectoryFunctionId) << "the pick started";
        EXPECT_TRUE(w.getTrajectoryPointDialog()->isVisible()) << "the pick's helper window";
        mouse.click(local(x0 + start.photoX - 10, y0 + 2));
        ASSERT_EQ(photos.windows().size(), 1u);
        EXPECT_TRUE(photos.windows()[0]->fileName().endsWith(start.photo))
            << photos.windows()[0]->fileName().toStdString();
        // Escape ends the pick, and its helper window goes with it.
        emit escape->activated();
        EXPECT_NE(stack.getFunctionOnTop(), ShowDataOnTrajectoryFunctionId);
        EXPECT_FALSE(w.getTrajectoryPointDialog()->isVisible());
    }
    photos.closeAllPhotos();
    stack.startIdleFunction();

    // "Send coords" from the mission entry's menu, then from its hot key.
    ASSERT_EQ(r.getLastClickViewId(), 1) << "the clicks above were in view 1";
    panel.dispatchMenuEntry(missionNode, "Send coords");
    VX_ASSERT_WITHIN(15000, peer.documents().size() == 1);
    sendKey->execute();
    VX_ASSERT_WITHIN(15000, peer.documents().size() == 2);
    for (const QString& document : peer.documents()) {
        const std::unique_ptr<ServerCommand> command = ServerCommandsParser().parseCommandFromXml(document);
        ASSERT_TRUE(command) << document.toStdString();
        EXPECT_EQ(command->getName(), "ZoomRectTopView");
        EXPECT_EQ(command->getParamValue("viewId"), "1");
        const double minX = command->getParamValue("minX").toDouble();
        const double maxX = command->getParamValue("maxX").toDouble();
        const double minY = command->getParamValue("minY").toDouble();
        const double maxY = command->getParamValue("maxY").toDouble();
        // The view looks at the drive from above: its extent holds the middle of the drive.
        EXPECT_TRUE(minX < x0 + 200 && x0 + 200 < maxX && minY < y0 && y0 < maxY)
            << document.toStdString();
    }
    w.close();
}
