// Numbers to and from text with "." whatever the C library's locale: the printf and atof
// forms they stand for, taken under a decimal-comma locale.
#include "fileio/NumberText.h"

#include "support/NumberLocale.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

std::string printfOf(const char* format, int digits, double v)
{
    const vxtest::CNumbersOnThisThread cNumbers;
    char text[512];
    std::snprintf(text, sizeof text, format, digits, v);
    return text;
}

TEST(NumberText, WritesPrintfsFormsWithAPointUnderADecimalComma)
{
    vxtest::DecimalCommaLocale comma;
    if (!comma.active())
        GTEST_SKIP() << comma.why();
    const double values[] = {0.0, -0.0, 0.5, -3.25, 0.9993, 345600.65, 1e-5, 1.25e300, 98765.4321, 5403123.455};
    for (const double v : values) {
        for (const int digits : {0, 3, 6, 12}) {
            EXPECT_EQ(NumberText::fixed(v, digits), printfOf("%.*f", digits, v)) << v;
            if (digits > 0) {
                EXPECT_EQ(NumberText::general(v, digits), printfOf("%.*g", digits, v)) << v;
            }
        }
    }
    EXPECT_EQ(NumberText::fixed(0.5), "0.500000") << "std::to_string's six decimals";
    EXPECT_EQ(NumberText::general(0.5), "0.5");
}

struct Leading {
    const char* name;
    const char* text;
    double value;
};

class NumberTextLeadingReal : public ::testing::TestWithParam<Leading> {};

TEST_P(NumberTextLeadingReal, ReadsAsAtofInTheCLocale)
{
    vxtest::DecimalCommaLocale comma;
    if (!comma.active())
        GTEST_SKIP() << comma.why();
    // "<400>" stands for four hundred zeros.
    std::string text(GetParam().text);
    if (const auto at = text.find("<400>"); at != std::string::npos)
        text.replace(at, 5, std::string(400, '0'));
    const double v = NumberText::leadingReal(text);
    EXPECT_EQ(v, GetParam().value);
    EXPECT_EQ(std::signbit(v), std::signbit(GetParam().value));
}

const Leading kLeading[] = {
    {"Fraction", "0.9993", 0.9993},
    {"BlanksBeforeAndTextAfter", " \t345600.650 s", 345600.65},
    {"Signs", "+2.5", 2.5},
    {"Negative", "-0.75", -0.75},
    {"Exponent", "1e-5", 1e-5},
    {"ExponentWithoutDigits", "3e", 3.0},
    {"CommaIsNoPoint", "0,5", 0.0},
    {"NoNumber", "abc", 0.0},
    {"Empty", "", 0.0},
    {"Overflow", "1e400", HUGE_VAL},
    {"NegativeOverflow", "-1e400", -HUGE_VAL},
    {"Underflow", "-1e-400", -0.0},
    // Out of range is told by where the first significant digit stands, not by the exponent's sign.
    {"LongFractionUnderflows", "0.<400>1", 0.0},
    {"ManyDigitsBeforeASmallExponentOverflow", "1<400>e-50", HUGE_VAL},
    {"SmallFractionAfterALargeExponentUnderflows", "-0.<400>1e+50", -0.0},
    {"TwoSigns", "+-5", 0.0},
};
INSTANTIATE_TEST_SUITE_P(All, NumberTextLeadingReal, ::testing::ValuesIn(kLeading),
                         [](const auto& i) { return std::string(i.param.name); });

} // namespace

namespace {

// A file's whole numbers: a token is the number it spells in its field's range, or none,
// where C's atoi gave 0 for "abc", 3 for "3.5" and an undefined value for an overflow.
struct Whole {
    const char* name;
    const char* token;
    long long minimum, maximum;
    long long expected; // kNoWhole: none
};
constexpr long long kNoWhole = -999;

const Whole kWhole[] = {
    {"Plain", "42", 0, 255, 42},
    {"BlanksAround", " \t42\r", 0, 255, 42},
    {"LeadingZerosAreDecimal", "010", 0, 255, 10},
    {"Plus", "+7", 0, 255, 7},
    {"Negative", "-5", -10, 10, -5},
    {"Lowest", "0", 0, 255, 0},
    {"Largest", "255", 0, 255, 255},
    {"Empty", "", 0, 255, kNoWhole},
    {"Blank", "  ", 0, 255, kNoWhole},
    {"Word", "abc", 0, 255, kNoWhole},
    {"Fraction", "3.5", 0, 255, kNoWhole},
    {"TrailingText", "12x", 0, 255, kNoWhole},
    {"InnerBlank", "1 2", 0, 255, kNoWhole},
    {"SignsTwice", "+-3", -10, 10, kNoWhole},
    {"Hexadecimal", "0x10", 0, 255, kNoWhole},
    {"AboveTheRange", "256", 0, 255, kNoWhole},
    {"BelowTheRange", "-1", 0, 255, kNoWhole},
    {"Overflow", "99999999999999999999", 0, 1LL << 62, kNoWhole},
};

class NumberTextWhole : public ::testing::TestWithParam<Whole> {};

TEST_P(NumberTextWhole, IsTheNumberInItsRangeOrNone)
{
    const Whole& w = GetParam();
    const auto v = NumberText::wholeNumber(w.token, w.minimum, w.maximum);
    if (w.expected == kNoWhole)
        EXPECT_FALSE(v) << w.token << " read as " << v.value_or(0);
    else
        EXPECT_EQ(v, w.expected) << w.token;
}

INSTANTIATE_TEST_SUITE_P(All, NumberTextWhole, ::testing::ValuesIn(kWhole),
                         [](const auto& i) { return std::string(i.param.name); });

} // namespace

namespace {

// A file's reals: a token is the number it spells in the C form, or none; never 0 for a token
// that is no number, and never the desktop's decimal comma (the suite runs under one).
struct Real {
    const char* name;
    const char* token;
    std::optional<double> expected;
};

const Real kReal[] = {
    {"Plain", "12.5", 12.5},
    {"BlanksAroundAndPlus", " +12.5\t", 12.5},
    {"NegativeExponent", "-1.5e-3", -0.0015},
    {"WholeNumber", "452000", 452000.0},
    {"BelowTheSmallestDouble", "1e-400", 0.0},
    {"DecimalComma", "12,5", std::nullopt},
    {"Empty", "", std::nullopt},
    {"Word", "east", std::nullopt},
    {"TrailingText", "1.5m", std::nullopt},
    {"TwoPoints", "1.5.2", std::nullopt},
    {"SignsTwice", "--1", std::nullopt},
    {"Infinity", "inf", std::nullopt},
    {"NotANumber", "nan", std::nullopt},
    {"Hexadecimal", "0x10", std::nullopt},
    {"BeyondTheLargestDouble", "1e999", std::nullopt},
};

class NumberTextReal : public ::testing::TestWithParam<Real> {};

TEST_P(NumberTextReal, IsTheNumberInTheCFormOrNone)
{
    const vxtest::DecimalCommaLocale comma;
    const Real& r = GetParam();
    EXPECT_EQ(NumberText::realNumber(r.token), r.expected) << r.token;
}

INSTANTIATE_TEST_SUITE_P(All, NumberTextReal, ::testing::ValuesIn(kReal),
                         [](const auto& i) { return std::string(i.param.name); });

} // namespace
