// The one rule by which the viewer's conversion and the converter read a text point line:
// which tokens it has, which of them are values, and why a line gives no point.
#include "Common/TextPointLine.h"
#include "support/NumberLocale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

namespace {

using TextPointLine::Rejection;

// Columns x y z red green blue intensity class, one after the other.
constexpr TextPointLine::Columns kAllEight{0, 1, 2, 3, 4, 5, 6, 7};

struct LineCase {
    const char* name;
    const char* line;
    Rejection why;
    double z;       // when accepted
    quint16 cls;    // when accepted
    const char* reason; // part of the reason said, when rejected
};

const LineCase kCases[] = {
    {"Plain", "1 2 3.5 10 20 30 7 6", Rejection::None, 3.5, 6, ""},
    {"CommasTabsAndCarriageReturn", "1,2,\t3.25,,10,20,30,7,6\r", Rejection::None, 3.25, 6, ""},
    {"ByteOrderMarkBeforeTheFirstField", "\xEF\xBB\xBF" "1,2,3,0,0,0,0,2", Rejection::None, 3.0, 2, ""},
    {"ExponentAndSigns", "+1e3 -2.5E-1 .5 0 0 0 -7.5 65535", Rejection::None, 0.5, 65535, ""},
    {"FractionOfAClassDropped", "1 2 3 0 0 0 0 6.9", Rejection::None, 3.0, 6, ""},
    {"Empty", " \t, ", Rejection::Empty, 0, 0, ""},
    {"NotAvailable", "1 2 NA 0 0 0 0 2", Rejection::NoNumber, 0, 0, "z \"NA\" is no number"},
    {"WordForAClass", "1 2 3 0 0 0 0 abc", Rejection::NoNumber, 0, 0, "class \"abc\" is no number"},
    {"NumberWithTrailingText", "3x 2 3 0 0 0 0 2", Rejection::NoNumber, 0, 0, "x \"3x\" is no number"},
    {"Semicolons", "1;2;3 0 0 0 0 2", Rejection::NoNumber, 0, 0, "x \"1;2;3\" is no number"},
    {"SignsTwice", "+-1 2 3 0 0 0 0 2", Rejection::NoNumber, 0, 0, "x"},
    {"BeyondTheDoubleRange", "1e400 2 3 0 0 0 0 2", Rejection::NoNumber, 0, 0, "x \"1e400\" is no number"},
    {"NotFinite", "1 nan 3 0 0 0 0 2", Rejection::NoNumber, 0, 0, "y \"nan\""},
    {"ByteOrderMarkInsideALine", "1 \xEF\xBB\xBF" "2 3 0 0 0 0 2", Rejection::NoNumber, 0, 0, "y"},
    {"HeightBeyondAnySurvey", "1 2 1e13 0 0 0 0 2", Rejection::Coordinate, 0, 0, "z \"1e13\" lies beyond 1e12"},
    {"NegativeClass", "1 2 3 0 0 0 0 -1", Rejection::Field16, 0, 0, "class \"-1\" is not a whole number from 0 to 65535"},
    {"ClassAbove16Bits", "1 2 3 0 0 0 0 70000", Rejection::Field16, 0, 0, "class \"70000\""},
    {"RedBeyond16Bits", "1 2 3 1e30 0 0 0 2", Rejection::Field16, 0, 0, "red \"1e30\""},
    {"IntensityBeyondFloat", "1 2 3 0 0 0 1e300 2", Rejection::Intensity, 0, 0, "intensity \"1e300\""},
};

class TextPointLineRule : public ::testing::TestWithParam<LineCase> {};

TEST_P(TextPointLineRule, GivesThePointOrSaysWhyNot)
{
    const LineCase& c = GetParam();
    const std::string line = c.line;
    TextPointLine::Tokens tokens;
    const int count = TextPointLine::tokenize(line.data(), line.data() + line.size(), tokens);
    TextPointLine::SValues v;
    v.z = -99.0; // kept by a rejected line
    const TextPointLine::SRejected r =
        count == 0 ? TextPointLine::SRejected{Rejection::Empty} : TextPointLine::read(tokens, kAllEight, v);
    ASSERT_EQ(int(r.why), int(c.why));
    if (c.why == Rejection::None) {
        EXPECT_EQ(v.z, c.z);
        EXPECT_EQ(v.cls, c.cls);
        return;
    }
    EXPECT_EQ(v.z, -99.0);
    EXPECT_NE(TextPointLine::reasonText(r).indexOf(QString::fromUtf8(c.reason)), -1)
        << TextPointLine::reasonText(r).toStdString();
}

INSTANTIATE_TEST_SUITE_P(All, TextPointLineRule, ::testing::ValuesIn(kCases),
                         [](const auto& i) { return std::string(i.param.name); });

// A .pts file's first line is its count only when it is one whole number.
TEST(TextPointLine, CountLineIsOneWholeNumber)
{
    const std::pair<const char*, bool> cases[] = {
        {"1000", true}, {" 1000 \r", true}, {"\xEF\xBB\xBF" "12", true}, {"3 0 0", false},
        {"1000.5", false}, {"-3", false}, {"1e3", false}, {"", false}, {"1 2 3 4 5 6 7", false},
    };
    for (const auto& [line, isCount] : cases) {
        const std::string text = line;
        TextPointLine::Tokens tokens;
        const int count = TextPointLine::tokenize(text.data(), text.data() + text.size(), tokens);
        EXPECT_EQ(TextPointLine::isCountLine(tokens, count), isCount) << line;
    }
}

// Counted once per file, the first named; empty lines hold nothing and are not counted.
TEST(TextPointLine, RejectedLinesSayTheCountAndTheFirst)
{
    TextPointLine::RejectedLines lines;
    EXPECT_TRUE(lines.text().isEmpty());
    lines.add(2, {Rejection::Empty});
    lines.add(4, {Rejection::NoNumber, TextPointLine::FieldZ, "NA"});
    lines.add(9, {Rejection::Field16, TextPointLine::FieldClass, "-1"});
    EXPECT_EQ(lines.count(), 2);
    EXPECT_EQ(lines.text(), "2 line(s) skipped as no point (the first, line 4: z \"NA\" is no number)");
}

// Plain decimals take a quicker path than the general conversion: the very doubles strtod gives.
TEST(TextPointLine, NumbersAreThoseOfTheGeneralConversion)
{
    const vxtest::CNumbersOnThisThread cNumbers; // strtod with ".", whatever the suite's locale
    std::mt19937_64 random(3);
    std::uniform_int_distribution<long long> digits(0, 999999999999999LL);
    std::uniform_int_distribution<int> point(0, 15);
    for (int i = 0; i < 100000; ++i) {
        std::string number = std::to_string(digits(random));
        const int at = std::min<int>(point(random), int(number.size()));
        number.insert(number.size() - std::size_t(at), ".");
        if (i % 2)
            number.insert(0, "-");
        double v = 0.0;
        ASSERT_TRUE(TextPointLine::toNumber(number, v)) << number;
        ASSERT_EQ(v, std::strtod(number.c_str(), nullptr)) << number;
    }
    const std::pair<const char*, double> longer[] = {
        {"1234567.8912345678", 1234567.8912345678}, {"0.30000000000000004", 0.30000000000000004}};
    for (const auto& [text, expected] : longer) {
        double v = 0.0;
        ASSERT_TRUE(TextPointLine::toNumber(text, v)) << text;
        EXPECT_EQ(v, expected) << text;
    }
    double zero = 1.0;
    ASSERT_TRUE(TextPointLine::toNumber("-0", zero));
    EXPECT_TRUE(std::signbit(zero));
}

} // namespace
