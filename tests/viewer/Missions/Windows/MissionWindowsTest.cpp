// The photo window shows a picture at the place it is given and refuses one it cannot
// read, naming the file; the video window plays its file with Qt Multimedia and goes when
// it closes.
#include "Missions/Windows/PhotoWindow.h"
#include "Missions/Windows/VideoWindow.h"

#include <QImage>
#include <QMediaPlayer>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

TEST(PhotoWindow, ShowsThePictureAtItsPlaceAndRefusesWhatItCannotRead)
{
    QTemporaryDir dir;
    const QString jpg = dir.filePath("front.jpg");
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    ASSERT_TRUE(picture.save(jpg, "JPG"));

    QWidget main;
    auto* photo = new photowindow(&main, jpg, 3);
    EXPECT_TRUE(photo->isWindow());
    EXPECT_EQ(photo->ident(), 3);
    photo->viewPhoto(jpg, 20, 60, 420, 330);
    EXPECT_EQ(photo->geometry(), QRect(20, 60, 420, 330));
    EXPECT_EQ(photo->picture().size(), QSize(64, 48));

    const QString broken = dir.filePath("broken.jpg");
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();
    try {
        photo->viewPhoto(broken, 0, 0, 10, 10);
        FAIL() << "a file that is no picture is refused";
    } catch (const BadPhotoError& e) {
        EXPECT_TRUE(QString::fromStdString(e.what()).contains(broken)) << e.what();
    }
    EXPECT_EQ(photo->geometry(), QRect(20, 60, 420, 330)) << "the window stays as it was";
    EXPECT_EQ(photo->fileName(), jpg);

    QPointer<photowindow> closing(photo);
    photo->show();
    photo->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closing.isNull()) << "a closed photo window is deleted";
}

TEST(VideoWindow, PlaysItsFileAndGoesWhenClosed)
{
    QWidget main;
    auto* video = new VideoWindow(&main, "/nowhere/run.webm", 2);
    EXPECT_TRUE(video->isWindow());
    EXPECT_EQ(video->movieFile(), "/nowhere/run.webm");
    EXPECT_EQ(video->player().source(), QUrl::fromLocalFile("/nowhere/run.webm"));
    EXPECT_FALSE(video->isPlaying());
    video->viewMovie(); // a missing file does not play, and nothing breaks
    QPointer<VideoWindow> closing(video);
    video->show();
    video->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closing.isNull());
}
