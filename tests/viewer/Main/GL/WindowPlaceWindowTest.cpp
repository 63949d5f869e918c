// The window's saved place on the test command's virtual display: a normal place that fits the
// screen opens as that place, whatever the width of the screen it was saved on. Skips without a
// display, and on one too small for the place.
#include "NeedsDisplay.h"
#include "ProgramWindow.h"

#include "Common/StartupFile.h"

#include <QDataStream>
#include <QIODevice>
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
