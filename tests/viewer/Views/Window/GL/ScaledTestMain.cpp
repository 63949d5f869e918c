// The main of the tests at device pixel ratio 2: the scale factor must be set before the
// application object exists.
#include "fileio/NumberText.h"
#include "support/PrivateHome.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", "2");
    vxtest::PrivateHome home;
    QApplication app(argc, argv);
    NumberText::holdCLocale(); // as the viewer holds it
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
