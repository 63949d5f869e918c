// The window's saved place on the test command's virtual display: a normal place that fits the
// screen opens as that place, whatever the width of the screen it was saved on; and, under a
// window manager on a screen of its own, the VexalViewer program opens a place saved on a
// larger screen or on one above with its frame on the screen, the title bar where it can be
// dragged. Skips without a display, and on one too small for the place.
#include "NeedsDisplay.h"
#include "OwnDisplay.h"
#include "ProgramWindow.h"
#include "ViewerRun.h"

#include "Common/StartupFile.h"

#include <QDataStream>
#include <QDir>
#include <QIODevice>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTest>

#include <gtest/gtest.h>

// A 900 x 650 window saved right of this screen on one twice as wide opens at its size, moved
// onto this screen, not maximised; the same place saved on a screen as wide as this one opens
// where it was.
TEST(WindowPlace, ASmallNormalPlaceSavedOnAScreenOfAnotherWidthOpensAtItsSize)
{
    VX_SKIP_WITHOUT_GL();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize size(900, 650);
    if (screen.width() < size.width() + 100 || screen.height() < size.height() + 100)
        GTEST_SKIP() << "the display is too small for the saved place";
    const struct {
        const char* name;
        int savedOnWidth;
        QPoint savedAt;
        QPoint opensAt;
    } cases[] = {
        {"saved on a screen twice as wide", 2 * screen.width(), screen.topLeft() + QPoint(screen.width() + 300, 100),
         screen.topLeft() + QPoint(screen.width() - size.width(), 100)},
        {"saved on a screen as wide", screen.width(), screen.topLeft() + QPoint(100, 100),
         screen.topLeft() + QPoint(100, 100)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The place as Qt records it there: frame, normal place, screen, maximised, full
        // screen, the screen's width, the window's place.
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            out.setVersion(QDataStream::Qt_4_0);
            const QRect place(c.savedAt, size);
            out << quint32(0x1D9D0CB) << quint16(3) << quint16(0) << place << place << qint32(0) << quint8(0)
                << quint8(0) << qint32(c.savedOnWidth) << place;
        }
        ASSERT_TRUE(StartupFile::writeUserSettings([&](QSettings& settings) {
            settings.remove("MainWindow/state");
            settings.setValue("MainWindow/geometry", bytes);
        }));
        UnattendedDialogs answers;
        std::unique_ptr<MainWindow> window = programWindow(answers, {}, false);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        EXPECT_FALSE(window->opensMaximised());
        EXPECT_FALSE(window->isMaximized());
        EXPECT_EQ(window->geometry(), QRect(c.opensAt, size));
        EXPECT_TRUE(screen.contains(window->frameGeometry()));
        window.reset();
    }
    StartupFile::writeUserSettings([](QSettings& settings) { settings.remove("MainWindow"); });
}

namespace {

// Qt's record of a normal place saved on a screen of that width: frame, normal place, screen,
// maximised, full screen, the screen's width, the window's place.
QByteArray normalPlaceRecord(const QRect& place, int savedOnWidth)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_0);
    out << quint32(0x1D9D0CB) << quint16(3) << quint16(0) << place << place << qint32(0) << quint8(0) << quint8(0)
        << qint32(savedOnWidth) << place;
    return bytes;
}

// Starts the program on its display once a window manager (openbox) has taken it, as on a
// user's desktop, and watches the program's main window: once the manager has framed it and
// the frame lies on the screen, or after a minute, it says "frame <left> <top> <right>
// <bottom> screen <width> <height>" (the frame's edges, from the window's own place and the
// frame's extents the manager gives; the last seen after a minute) and ends the program it
// started.
QString writeWatchingLauncher(const QTemporaryDir& dir)
{
    const QString path = dir.filePath("watch-window.sh");
    QFile script(path);
    if (!script.open(QIODevice::WriteOnly))
        return {};
    script.write(R"sh(#!/bin/sh
openbox --sm-disable >/dev/null 2>&1 &
i=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
  i=$((i + 1)); [ $i -gt 400 ] && { echo 'the window manager did not start' >&2; exit 99; }
  sleep 0.05
done
"$@" &
viewer=$!
screen=$(xwininfo -root | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
said=""
end=$(($(date +%s) + 60))
while [ "$(date +%s)" -lt $end ] && kill -0 $viewer 2>/dev/null; do
  id=$(xwininfo -root -tree | awk '/"Vexal Viewer .*64bit/ {print $1; exit}')
  if [ -n "$id" ]; then
    extents=$(xprop -id "$id" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= //p' | tr -d ,)
    if [ -n "$extents" ] && xwininfo -id "$id" | grep -q IsViewable; then
      said=$(xwininfo -id "$id" | awk -v e="$extents" -v s="$screen" '
        /Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4} /Width:/ {w=$2} /Height:/ {h=$2}
        END {split(e, f, " "); split(s, t, " ");
             print "frame", x - f[1], y - f[3], x + w + f[2], y + h + f[4], "screen", t[1], t[2]}')
      echo "$said" | awk '{exit !($2 >= 0 && $3 >= 0 && $4 <= $7 && $5 <= $8)}' && break
    fi
  fi
  sleep 0.05
done
echo "$said"
kill $viewer 2>/dev/null
wait $viewer 2>/dev/null
exit 0
)sh");
    script.close();
    script.setPermissions(script.permissions() | QFileDevice::ExeOwner);
    return path;
}

} // namespace

// Places saved on a screen of 1280 x 1024 opened on one of 1024 x 768 under a window manager:
// one a little lower than this screen (with its title bar it does not fit: it opens
// maximised), one a little narrower than the screen at the top, and one saved on a screen
// above this one. Each window's frame lies on the screen.
TEST(WindowPlace, APlaceSavedElsewhereOpensWithItsFrameOnTheScreenUnderAWindowManager)
{
    VX_SKIP_WITHOUT_GL();
    if (const QString missing = ownDisplayMissing(); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString();
    for (const char* tool : {"openbox", "xprop", "xwininfo"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            GTEST_SKIP() << tool << " is not installed: the program cannot be watched under a window manager";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString launcher = writeWatchingLauncher(dir);
    ASSERT_FALSE(launcher.isEmpty());
    const struct {
        const char* name;
        QRect saved;
    } places[] = {
        {"900 x 760 on the larger screen", QRect(190, 130, 900, 760)},
        {"1000 x 700 at the top of the larger screen", QRect(10, 0, 1000, 700)},
        {"900 x 650 on a screen above", QRect(100, -900, 900, 650)},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.name);
        const QString home = dir.filePath(QStringLiteral("home-%1").arg(place.saved.width() + place.saved.top()));
        {
            const QString config = home + "/.config/Velkor Software";
            ASSERT_TRUE(QDir().mkpath(config));
            QSettings settings(config + "/Vexal Viewer.conf", QSettings::IniFormat);
            settings.setValue("MainWindow/geometry", normalPlaceRecord(place.saved, 1280));
        }
        const ViewerRun run = runViewer(home, {}, 300000, QString(), ownDisplay(QSize(1024, 768)) << launcher);
        ASSERT_TRUE(run.started) << run.startError.toStdString();
        ASSERT_TRUE(run.finished) << run.report();
        const QRegularExpressionMatch said =
            QRegularExpression("frame (-?\\d+) (-?\\d+) (-?\\d+) (-?\\d+) screen (\\d+) (\\d+)").match(run.out);
        ASSERT_TRUE(said.hasMatch()) << "the window was never framed" << run.report();
        const int left = said.captured(1).toInt(), top = said.captured(2).toInt();
        const int right = said.captured(3).toInt(), bottom = said.captured(4).toInt();
        EXPECT_EQ(said.captured(5).toInt(), 1024);
        EXPECT_GE(top, 0) << "the title bar on the screen" << run.report();
        EXPECT_GE(left, 0) << run.report();
        EXPECT_LE(right, 1024) << run.report();
        EXPECT_LE(bottom, 768) << run.report();
    }
}
