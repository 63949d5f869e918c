// The photo windows on their grid, one per camera, with their remembered places and the
// pictures' extensions fitted; the video window's arithmetic of GPS times, slider and car
// against a fake clock; and one real seek through Qt Multimedia.
#include "Missions/Windows/PhotoWindow.h"
#include "Missions/Windows/VideoWindow.h"

#include "Common/BaseClass.h"
#include "Common/RegularFile.h"
#include "Settings/ViewerState.h"
#include "support/HostileFiles.h"
#include "support/MissionFixtures.h"
#include "support/WaitFor.h"

#include <QImage>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QString picture(const QTemporaryDir& dir, const QString& name, QSize size = QSize(64, 48))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    const QString path = dir.filePath(name);
    EXPECT_TRUE(image.save(path));
    return path;
}

CameraImage imageOf(int camera, const QString& file)
{
    CameraImage c;
    c.Camera = camera;
    c.ImageFile = file;
    return c;
}

class FakePlayer : public IVideoPlayer {
public:
    void setSource(const QString& f) override { source = f; }
    void play() override { playing = true; }
    void pause() override { playing = false; }
    bool isPlaying() const override { return playing; }
    void setPosition(qint64 ms) override
    {
        seeks.push_back(ms);
        pos = ms;
    }
    qint64 position() const override { return pos; }
    qint64 duration() const override { return total; }
    QWidget* videoWidget() override { return nullptr; }

    QString source;
    bool playing = false;
    qint64 pos = 0;
    qint64 total = 0;
    std::vector<qint64> seeks;
};

class PhotoWindows : public ::testing::Test {
protected:
    void SetUp() override { QSettings(PRODUCER_NAME, APP_NAME).clear(); }
    void TearDown() override { QSettings(PRODUCER_NAME, APP_NAME).clear(); }
    QTemporaryDir dir;
};

} // namespace

TEST_F(PhotoWindows, OneWindowPerCameraOnTheGrid)
{
    picture(dir, "a.jpg");
    picture(dir, "b.jpg");
    picture(dir, "c.jpg");
    photowindows list(nullptr);
    EXPECT_EQ(list.cellFor(5), QRect(440, 390, 420, 330));
    EXPECT_EQ(list.cellFor(4), QRect(20, 390, 420, 330));
    const CameraImage a = imageOf(0, "a.jpg"), b = imageOf(1, "b.jpg"), c = imageOf(1, "c.jpg");
    const QString d = dir.path() + "/";
    list.showPhotos({d, d}, {&a, &b});
    ASSERT_EQ(list.windows().size(), 2u);
    EXPECT_EQ(list.getWindowForCamera(1)->fileName(), d + "b.jpg");
    EXPECT_TRUE(list.getWindowForCamera(0)->isVisible());
    photowindow* camera1 = list.getWindowForCamera(1);
    list.showPhotos({d}, {&c});
    ASSERT_EQ(list.windows().size(), 1u) << "camera 0 got no picture: its window went";
    EXPECT_EQ(list.windows()[0], camera1) << "camera 1's window is reused";
    EXPECT_EQ(camera1->fileName(), d + "c.jpg");
    list.closeAllPhotos();
    EXPECT_TRUE(list.windows().empty());
}

// A point whose photo of a camera is not found: that camera's window says so, naming the
// file, instead of keeping the picture and title of the point before.
TEST_F(PhotoWindows, APointWithoutItsPhotoIsSaidInTheCamerasWindowNotShownWithTheOldOne)
{
    picture(dir, "a.jpg");
    photowindows list(nullptr);
    const CameraImage a = imageOf(0, "a.jpg"), gone = imageOf(0, "gone.jpg");
    const QString d = dir.path() + "/";
    list.showPhotos({d}, {&a});
    photowindow* camera0 = list.getWindowForCamera(0);
    ASSERT_TRUE(camera0);
    ASSERT_FALSE(camera0->picture().isNull());
    list.showPhotos({}, {}, {&gone});
    ASSERT_EQ(list.windows().size(), 1u);
    EXPECT_EQ(list.getWindowForCamera(0), camera0) << "the camera's window is kept to say it";
    EXPECT_TRUE(camera0->picture().isNull()) << "the earlier point's picture is not shown";
    EXPECT_EQ(camera0->windowTitle(), "gone.jpg (not found)");
    EXPECT_EQ(camera0->noPhotoText(), "No photo of this point: gone.jpg is not found");
    EXPECT_TRUE(camera0->fileName().isEmpty());
    list.showPhotos({d}, {&a});
    EXPECT_FALSE(camera0->picture().isNull());
    EXPECT_TRUE(camera0->noPhotoText().isEmpty());
    list.closeAllPhotos();
}

// A photo is named by the mission's image list: a pipe in its place is refused by name on the
// GUI thread instead of holding the window in its open (after 20 s the watchdog opens it, so
// that a window that waits ends and the test fails).
TEST_F(PhotoWindows, APipeInThePlaceOfAPhotoIsRefusedWithoutWaiting)
{
    const QString pipe = dir.filePath(QString::fromUtf8("zdjęcie 0001.jpg"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const vxtest::PipeWatchdog watchdog({pipe});
    photowidget widget(nullptr);
    try {
        widget.setPhotoFile(pipe);
        ADD_FAILURE() << "a pipe was taken for a photo";
    } catch (const BadPhotoError& e) {
        EXPECT_EQ(e.errorString, notARegularFileText(pipe));
    }
    EXPECT_FALSE(watchdog.fired()) << "the window waited in the open of the pipe";
}

TEST_F(PhotoWindows, RememberedPlacesWinAndTheFirstExtensionFound)
{
    {
        QSettings s(PRODUCER_NAME, APP_NAME);
        // Its frame lies whole on the screen, so the place is kept as it is.
        s.setValue("FloatingWindows/PhotoWindow_2", QRect(40, 300, 200, 150));
    }
    picture(dir, "p.tif");
    picture(dir, "p.jpg", QSize(32, 16));
    photowindow remembered(nullptr, imageOf(2, dir.filePath("p")), 2);
    EXPECT_EQ(remembered.fileName(), dir.filePath("p.jpg")) << ".jpg comes before .tif";
    remembered.viewPhoto(dir.filePath("p"), 20, 60, 420, 330);
    EXPECT_EQ(remembered.geometry(), QRect(40, 300, 200, 150));
    EXPECT_EQ(remembered.picture().size(), QSize(32, 16));

    photowindow fresh(nullptr);
    EXPECT_EQ(fresh.ident(), 0);
    fresh.viewPhoto(dir.filePath("p.tif"), 20, 60, 420, 330);
    EXPECT_EQ(fresh.geometry(), QRect(20, 60, 420, 330));
    EXPECT_EQ(photowidget::pictureRect(QSize(2000, 1000), QSize(420, 330)), QRect(0, 0, 420, 210));

    photowindow broken(nullptr);
    try {
        broken.viewPhoto(dir.filePath("missing.jpg"), 0, 0, 10, 10);
        FAIL() << "a missing picture is refused";
    } catch (const BadPhotoError& e) {
        EXPECT_TRUE(e.errorString.startsWith("Load picture file error" + dir.filePath("missing.jpg")))
            << e.what();
    }
    EXPECT_FALSE(broken.isVisible());
}

// The photos of a picked point are shown from the image list's name and the camera's
// folder: a camera's upper-case suffix is the photo, not a "picture not found".
TEST_F(PhotoWindows, APhotoWithAnUpperCaseSuffixIsShown)
{
    picture(dir, "IMG_0006.JPG", QSize(40, 30));
    photowindows list(nullptr);
    const CameraImage image = imageOf(1, "IMG_0006");
    list.showPhotos({dir.path() + "/"}, {&image});
    photowindow* shown = list.getWindowForCamera(1);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->fileName(), dir.filePath("IMG_0006.JPG"));
    EXPECT_EQ(shown->picture().size(), QSize(40, 30));
}

TEST(VideoWindowClock, GpsTimesSliderAndCar)
{
    auto* fake = new FakePlayer;
    std::vector<sbetTrajectory> sbet(1);
    sbetTrajectoryLine line;
    for (double t : {345650.0, 345651.0, 345652.0}) {
        sbetrec r;
        r.gpstime = t;
        r.x = 500000 + (t - 345650) * 10;
        r.y = 5500000;
        line.trajectory.push_back(r);
    }
    sbet[0].trLines.push_back(line);
    VideoWindow w(nullptr, "/v/cam1-345600-345720.webm", 0, sbet, fake);
    EXPECT_EQ(fake->source, "/v/cam1-345600-345720.webm");
    fake->total = 120900;
    emit fake->hasVideoChanged(true);
    EXPECT_EQ(w.startTime(), 345600);
    EXPECT_EQ(w.endTime(), 345720);
    EXPECT_TRUE(w.isPlaying()) << "a recognised video starts playing";
    EXPECT_EQ(w.windowTitle(), "/v/cam1-345600-345720.webm");

    w.gotoTrajectoryTime(345650.5);
    EXPECT_EQ(fake->seeks.back(), 50500);
    EXPECT_TRUE(fake->playing) << "a pick inside the video keeps it playing";
    w.viewMovie();
    EXPECT_FALSE(fake->playing);
    w.gotoTrajectoryTime(345610);
    EXPECT_EQ(fake->seeks.back(), 10000);
    EXPECT_FALSE(fake->playing) << "and keeps it paused";
    w.gotoTrajectoryTime(345720);
    EXPECT_EQ(fake->seeks.back(), 120900) << "at its end it parks on the last frame";
    EXPECT_TRUE(w.isPaused());
    EXPECT_EQ(w.playButton().text(), ">");
    w.gotoTrajectoryTime(1);
    EXPECT_EQ(fake->seeks.back(), 0);

    fake->total = 90000;
    w.slider().setValue(33);
    EXPECT_EQ(fake->seeks.back(), 30000);
    const size_t seeks = fake->seeks.size();
    fake->pos = 45000;
    w.updatePercent_New();
    EXPECT_EQ(w.slider().value(), 49);
    EXPECT_EQ(fake->seeks.size(), seeks) << "the timer moving the slider does not seek";

    // Seven hours: p × T passes 2^31.
    fake->total = 7LL * 3600 * 1000;
    w.gotoPercent(99);
    EXPECT_EQ(fake->seeks.back(), fake->total);

    // The car: at 345650 + 0.x s it stands on the next point, looking back.
    QSignalSpy update(&w, &VideoWindow::updateView);
    fake->total = 120900;
    fake->pos = 50400; // 345650 in whole seconds
    w.updatePercent_New();
    EXPECT_EQ(update.size(), 1);
    EXPECT_DOUBLE_EQ(appstate.trajectoryPosition.getX(), 500010);
    EXPECT_DOUBLE_EQ(appstate.trajectoryPrevPosition.getX(), 500000);
    fake->pos = 60000; // past the last point: the car stays
    w.updatePercent_New();
    EXPECT_EQ(update.size(), 1);
    EXPECT_DOUBLE_EQ(appstate.trajectoryPosition.getX(), 500010);

    QSignalSpy released(&w, &VideoWindow::carSignReleased);
    w.show();
    w.QWidget::close();
    EXPECT_EQ(released.size(), 1) << "closing asks at once for the car sign to go";
    EXPECT_FALSE(w.isVisible());
}

TEST(VideoWindowClock, VideoListClosesItsWindows)
{
    videowindows list;
    QPointer<VideoWindow> a = new VideoWindow(nullptr, "/v/a.webm", 0, {}, new FakePlayer);
    QPointer<VideoWindow> b = new VideoWindow(nullptr, "/v/b.avi", 0, {}, new FakePlayer);
    list.append(a);
    list.append(b);
    EXPECT_EQ(static_cast<FakePlayer&>(b->player()).source, "") << "not a WebM: no source";
    list.closeAllVideos();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(b.isNull());
    EXPECT_TRUE(list.windows().empty());
}

TEST(QtVideoPlayer, ASeekAfterPauseLands)
{
    QTemporaryDir dir;
    const QString webm = vxtest::makeWebm(dir.path(), "cam1-345600-345606.webm");
    if (webm.isEmpty())
        GTEST_SKIP() << "gst-launch-1.0 with vp8enc and webmmux is needed to make the video";
    QtVideoPlayer player;
    QSignalSpy hasVideo(&player, &IVideoPlayer::hasVideoChanged);
    player.setSource(webm);
    VX_ASSERT_WITHIN(30000, hasVideo.size() > 0 && player.duration() > 0);
    EXPECT_TRUE(hasVideo.last().at(0).toBool());
    EXPECT_NEAR(double(player.duration()), 6000, 200);
    player.play();
    player.pause();
    player.setPosition(3000);
    EXPECT_EQ(player.position(), 3000) << "the wanted position until it is reported";
    VX_ASSERT_WITHIN(15000, !player.seeking());
    EXPECT_NEAR(double(player.position()), 3000, 500);
}

// A large photo is painted by its window in a process that can start no thread: under a memory
// limit at which the window runs (`ulimit -v`, with each new thread asking for a stack as large
// as the limit). Qt cut the scaled drawing into pieces for its thread pool and waited for
// threads that never started: the window hung at its first paint.
TEST(PhotoWindowUnderAMemoryLimit, PaintsALargePhotoWhereNoThreadCanStart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString photo = dir.filePath("large.jpg");
    QImage large(4000, 3000, QImage::Format_RGB32);
    large.fill(QColor(200, 40, 20));
    ASSERT_TRUE(large.save(photo, "jpg", 95));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    child.setProcessEnvironment(env);
    child.start("bash", {"-c", "ulimit -s 4194304 && ulimit -v 3145728 && exec \"$@\"", "bash", PAINT_PHOTO_PROGRAM,
                         photo});
    const bool ended = child.waitForFinished(120000); // a watchdog only: the paint takes well under a second
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    ASSERT_TRUE(ended) << "the paint waits for threads that never start; said: " << out.toStdString();
    ASSERT_TRUE(out.contains("threads: none")) << "a thread started: the limit does not hold them; said: "
                                              << out.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().toStdString();
    const QStringList painted = out.section("painted ", 1).simplified().split(' ');
    ASSERT_EQ(painted.size(), 3) << out.toStdString();
    EXPECT_NEAR(painted[0].toInt(), 200, 8);
    EXPECT_NEAR(painted[1].toInt(), 40, 8);
    EXPECT_NEAR(painted[2].toInt(), 20, 8);
}
