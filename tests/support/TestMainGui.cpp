// The shared main of widget tests. CTest sets QT_QPA_PLATFORM=offscreen unless the
// test needs a real GL context, in which case the test command provides a display. The
// process gets a home folder of its own for the user's settings.
#include "support/PrivateHome.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    vxtest::PrivateHome home;
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
