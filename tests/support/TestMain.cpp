// The shared main of tests that need Qt's event loop (signals, QSignalSpy, timers), with a
// home folder of the process's own for the user's settings.
#include "support/PrivateHome.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    vxtest::PrivateHome home;
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
