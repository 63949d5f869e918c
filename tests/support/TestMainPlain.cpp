// The main of tests of code that links no Qt (LAS layer, classification library).
#include <gtest/gtest.h>

#include <clocale>

int main(int argc, char** argv)
{
    // The locale of the environment, as Qt's application object sets it in the programs these
    // libraries run in: under the test command's decimal comma, a number they read or write
    // through the C library's locale fails here.
    std::setlocale(LC_ALL, "");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
