// The main of the start-up and main-window tests: they run under the program's own
// application object (its event dispatch is under test), on the offscreen platform unless
// the test command gives a display, with Qt's test locations for the user's settings under a
// home folder of the process's own (the test command runs many of these processes at once,
// and a test that closes the window and starts it again reads back what it saved).
#include "Main/VexalApplication.h"

#include "support/PrivateHome.h"
#include "WindowProcessState.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    vxtest::PrivateHome home;
    VexalApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    vxtest::WindowProcessState::install();
    return RUN_ALL_TESTS();
}
