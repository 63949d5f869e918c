// The bytes of a hot-key layout file.
#include "Shortcuts/HotKeyLayoutFile.h"

#include <gtest/gtest.h>

// An empty parameter still keeps its bar, as in "F5|24|", because a line needs three fields to be
// read back. Formatting and parsing must return the same lines.
TEST(HotKeyLayoutFile, LinesAreKeyIndexAndParameterEndedByCrLf)
{
    const QList<HotKeyLine> lines{{"Ctrl+E", 35, "Pole;Poles"}, {"F5", 24, ""}};
    EXPECT_EQ(HotKeyLayoutFile::format(lines), QByteArray("Ctrl+E|35|Pole;Poles\r\nF5|24|\r\n"));
    EXPECT_EQ(HotKeyLayoutFile::format({}), QByteArray());
    EXPECT_EQ(HotKeyLayoutFile::parse(HotKeyLayoutFile::format(lines), 80), lines);
}

// The raw bytes of a layout file and the lines that parsing must keep; a line left out is expected
// to be dropped without stopping the rest.
struct LayoutLines {
    const char* name;
    QByteArray bytes;
    QList<HotKeyLine> lines;
};

class HotKeyLayoutFileReads : public ::testing::TestWithParam<LayoutLines> {};

// The 80 is the number of known commands, so an index from 0 to 79 is accepted.
TEST_P(HotKeyLayoutFileReads, TheLinesItCanBind)
{
    EXPECT_EQ(HotKeyLayoutFile::parse(GetParam().bytes, 80), GetParam().lines);
}

// 99999999999 does not fit a 32-bit int and binds nothing, while blanks around a number are
// allowed: " 3 " gives 3.
INSTANTIATE_TEST_SUITE_P(
    All, HotKeyLayoutFileReads,
    ::testing::Values(
        LayoutLines{"Empty", "", {}},
        LayoutLines{"LoneLineFeeds", "F5|24|\nF6|2|Reset\n", {{"F5", 24, ""}, {"F6", 2, "Reset"}}},
        LayoutLines{"LastLineWithoutEnd", "F5|24|", {{"F5", 24, ""}}},
        LayoutLines{"IndexThatIsNoNumberBindsNothing", "F5|x|Urban\r\nF6|2.5|\r\nF7|99999999999|\r\nF8| 3 |\r\n",
                    {{"F8", 3, ""}}},
        LayoutLines{"FourFieldsKeepTheThird", "F5|79|a|b\r\n", {{"F5", 79, "a"}}},
        LayoutLines{"EmptyKeyIsKeptForTheCaller", "|3|\r\n", {{"", 3, ""}}},
        LayoutLines{"FewerThanThreeFieldsSkipped", "F5|3\r\nF6\r\n\r\nF7|4|\r\n", {{"F7", 4, ""}}},
        LayoutLines{"IndexOutsideTheCatalogueSkipped", "F5|80|\r\nF6|-1|\r\nF7|79|\r\n", {{"F7", 79, ""}}}),
    [](const auto& info) { return std::string(info.param.name); });
