// The picture of the window (the screenshot option's) shows the views as the window shows
// them: compared with the screen's own pixels of the same window, the views' empty area is
// the black the window draws, not the window's grey behind it, and the survey's pixels are
// the same. The test command's display is shared by many test processes whose windows may
// cover this one, so the comparison runs in this program again on a display of its own.
// Skips without a display.
#include "NeedsDisplay.h"
#include "OwnDisplay.h"
#include "SurveyTopView.h"

#include "Main/WindowScreenshot.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

constexpr const char* kOwnDisplay = "VX_TEST_ON_OWN_DISPLAY";

// Pixels equal in both pictures, of all, over `area`.
double sameShare(const QImage& a, const QImage& b, const QRect& area)
{
    qint64 same = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            same += (a.pixel(x, y) & 0xffffff) == (b.pixel(x, y) & 0xffffff);
    return double(same) / double(std::max<qint64>(1, qint64(area.width()) * area.height()));
}

void compareThePictureWithTheScreen()
{
    SurveyTopView run;
    ASSERT_TRUE(run.ready()) << run.problem().toStdString();
    MainWindow& w = *run.window;
    ASSERT_TRUE(run.besideSurvey(20)) << "the view shows no empty area beside the survey";
    QWidget* views = w.getViewWindow()->getRenderingEngineWidget();
    const QRect inWindow(views->mapTo(&w, QPoint(0, 0)), views->size());
    const QRect onScreen(views->mapToGlobal(QPoint(0, 0)), views->size());
    const QImage screen = w.screen()->grabWindow(0).toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(screen.rect().contains(onScreen));
    const QImage shown = screen.copy(onScreen);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("window.png");
    WindowScreenshot shot(w, path, {}, 120000);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(path); }, 150000));
    EXPECT_TRUE(shot.succeeded());
    const QImage picture = QImage(path).convertToFormat(QImage::Format_RGB32);
    ASSERT_TRUE(picture.rect().contains(inWindow));
    const QImage pictured = picture.copy(inWindow);

    // The views' empty area as the screen shows it (black): the picture shows it so too.
    int empty = 0, emptyAlike = 0;
    QRgb pictureThere = 0;
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if ((shown.pixel(x, y) & 0xffffff) == 0) {
                ++empty;
                const QRgb p = pictured.pixel(x, y) & 0xffffff;
                emptyAlike += p == 0;
                if (p != 0)
                    pictureThere = p;
            }
    ASSERT_GT(empty, shown.width() * shown.height() / 100) << "the screen shows too little of the views' black";
    EXPECT_GE(double(emptyAlike) / empty, 0.99)
        << "the picture shows (" << qRed(pictureThere) << "," << qGreen(pictureThere) << "," << qBlue(pictureThere)
        << ") where the window shows black";
    EXPECT_GE(sameShare(shown, pictured, shown.rect()), 0.98) << "the views as the window shows them";
}

} // namespace

TEST(ScreenshotWindow, ThePictureShowsTheViewsAsTheWindowShowsThem)
{
    if (qEnvironmentVariableIsSet(kOwnDisplay)) {
        compareThePictureWithTheScreen();
        return;
    }
    VX_SKIP_WITHOUT_GL();
    if (const QString missing = ownDisplayMissing(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    QProcess self;
    startOnOwnDisplay(self, ownDisplay(QSize(1280, 1024)),
                      "ScreenshotWindow.ThePictureShowsTheViewsAsTheWindowShowsThem", kOwnDisplay, "1");
    expectPassedOnOwnDisplay(self);
}
