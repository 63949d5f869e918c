// The main of the display tests in the real window: the program's application object on the
// test command's virtual display, the user's settings under a home folder of its own.
#include "Main/VexalApplication.h"

#include "support/PrivateHome.h"
#include "../WindowProcessState.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    vxtest::PrivateHome home;
    VexalApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    vxtest::WindowProcessState::install();
    return RUN_ALL_TESTS();
}
