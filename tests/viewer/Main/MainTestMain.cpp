// The main of the start-up and main-window tests: they run under the program's own
// application object (its event dispatch is under test), on the offscreen platform unless
// the test command gives a display, with Qt's test locations for the user's settings under a
// home folder of the process's own (the test command runs many of these processes at once,
// and a test that closes the window and starts it again reads back what it saved).
#include "Main/VexalApplication.h"

#include <QDir>
#include <QStandardPaths>

#include <cstdlib>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    char home[] = "/tmp/vx-main-test-XXXXXX";
    const bool ownHome = mkdtemp(home) != nullptr;
    if (ownHome)
        qputenv("HOME", home);
    QStandardPaths::setTestModeEnabled(true);
    int result = 0;
    {
        VexalApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    if (ownHome)
        QDir(QString::fromLocal8Bit(home)).removeRecursively();
    return result;
}
