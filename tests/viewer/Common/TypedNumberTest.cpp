// The reader of typed numbers under the desktops whose forms it takes: the window's own
// "636 729.50" and the C form everywhere, the user's decimal comma and digit groups (French
// narrow spaces, Swiss apostrophes, Polish no-break spaces, German points, Indian lakhs), the
// ordinary spaces and ASCII apostrophes people type in their place, Arabic-Indic digits and a
// Japanese input method's full-width forms. What is no number is none, never 0, and what the
// two forms read as two numbers is none either, said with both. Qt's own locale data: no
// system locale is needed.
#include "Common/TypedNumber.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double kNone = std::numeric_limits<double>::quiet_NaN();

struct Typed {
    const char* name;
    const char* locale;
    const char* text; // UTF-8
    double expected;  // kNone: no number
};

const Typed kTyped[] = {
    // The window's form and the C form read the same on every desktop.
    {"ShownFormFrench", "fr_FR", "636 729.50", 636729.5},
    {"ShownFormSwiss", "de_CH", "636 729.50", 636729.5},
    {"ShownFormPolish", "pl_PL", "636 729.50", 636729.5},
    {"ShownFormEgyptian", "ar_EG", "636 729.50", 636729.5},
    {"CFormGerman", "de_DE", "636729.5", 636729.5},
    {"CFormEnglish", "en_US", "-0.25", -0.25},
    // A point is the decimal point where the user's form cannot read it otherwise.
    {"PointBeforeTwoDigitsGerman", "de_DE", "1.23", 1.23},
    {"PointBeforeFourDigitsSpanish", "es_ES", "1.2345", 1.2345},
    {"PointAfterZeroGerman", "de_DE", "0.125", 0.125},
    {"NegativePointAfterZeroBrazilian", "pt_BR", "-0.500", -0.5},
    {"SpaceGroupsAndPointFrench", "fr_FR", "1 234.5", 1234.5},
    {"ApostropheGroupsEverywhere", "pl_PL", "1'234.5", 1234.5},
    // The user's own form.
    {"CommaFrench", "fr_FR", "636729,5", 636729.5},
    {"OrdinarySpaceFrench", "fr_FR", "1 234,5", 1234.5},
    {"NarrowNoBreakSpaceFrench", "fr_FR", "1\u202f234,5", 1234.5},
    {"ShortFrench", "fr_FR", "12,5", 12.5},
    {"AsciiApostropheSwiss", "de_CH", "1'234.5", 1234.5},
    {"TypographicApostropheSwiss", "de_CH", "1\u2019234.5", 1234.5},
    {"MillionsSwiss", "de_CH", "-1'234'567.25", -1234567.25},
    {"NoBreakSpacePolish", "pl_PL", "1\u00a0234,5", 1234.5},
    {"OrdinarySpacePolish", "pl_PL", "1 234,5", 1234.5},
    {"CommaPolish", "pl_PL", "25,5", 25.5},
    {"CommaOnlyPolish", "pl_PL", "5,", 5.0},
    {"LeadingCommaPolish", "pl_PL", ",5", 0.5},
    {"ExponentPolish", "pl_PL", "1,5E3", 1500.0},
    {"PointGroupsGerman", "de_DE", "1.234.567", 1234567.0},
    {"PointGroupsAndCommaGerman", "de_DE", "1.234,5", 1234.5},
    {"CommaGroupsEnglish", "en_US", "1,234.5", 1234.5},
    {"CommaThousandEnglish", "en_US", "1,234", 1234.0},
    {"LakhsIndian", "en_IN", "12,34,567.5", 1234567.5},
    {"ThreeDigitGroupsIndian", "en_IN", "1,234,567", 1234567.0},
    {"ArabicIndicDigits", "ar_EG", "\u0661\u0662\u066b\u0665", 12.5},
    {"ArabicIndicGroups", "ar_EG", "\u0661\u066c\u0662\u0663\u0664\u066b\u0665", 1234.5},
    {"ArabicIndicWithPoint", "ar_EG", "\u0661\u0662.\u0665", 12.5},
    {"ArabicMinusSign", "ar_EG", "\u061c-\u0661\u0662", -12.0},
    {"AsciiDigitsEgyptian", "ar_EG", "12\u066b5", 12.5},
    {"PersianDigits", "fa_IR", "\u06f1\u06f2\u066b\u06f5", 12.5},
    {"DevanagariDigits", "hi_IN", "\u0967\u0968\u0969", 123.0},
    {"MinusSignCharacter", "en_US", "\u221212.5", -12.5},
    {"PlusSign", "fr_FR", "+3", 3.0},
    {"BlanksAround", "pl_PL", "  7,25 ", 7.25},
    // Full-width digits, signs, point and comma, as a Japanese or Chinese input method types them.
    {"FullWidthPointJapanese", "ja_JP", "\uff11\uff12\uff0e\uff15", 12.5},
    {"FullWidthGroupsJapanese", "ja_JP", "\uff0d\uff11\uff0c\uff12\uff13\uff14\uff0e\uff15", -1234.5},
    {"FullWidthLeadingPointChinese", "zh_CN", "\uff0e\uff15", 0.5},
    {"FullWidthExponentJapanese", "ja_JP", "\uff11\uff0e\uff15\uff25\uff13", 1500.0},
    {"FullWidthCommaFrench", "fr_FR", "\uff11\uff12\uff0c\uff15", 12.5},
    {"IdeographicSpaceGroupsJapanese", "ja_JP", "\uff11\u3000\uff12\uff13\uff14", 1234.0},
    // No number: refused, never 0.
    {"Empty", "fr_FR", "", kNone},
    {"Blank", "pl_PL", "   ", kNone},
    {"Word", "de_CH", "abc", kNone},
    {"TrailingWord", "fr_FR", "12abc", kNone},
    {"Sign", "pl_PL", "-", kNone},
    {"SignTwice", "en_US", "--5", kNone},
    {"TrailingSign", "en_US", "5-", kNone},
    {"CommaNotAGroupEnglish", "en_US", "1,5", kNone},
    {"SmallGroups", "en_US", "1,2,3", kNone},
    {"UnfinishedGroup", "pl_PL", "1 23", kNone},
    {"LongGroup", "fr_FR", "1 2345,5", kNone},
    {"LongFirstGroup", "de_CH", "1234'567", kNone},
    {"MixedGroupMarks", "de_CH", "1 234'567", kNone},
    {"GroupAfterPoint", "de_CH", "1.234'5", kNone},
    {"PointGroupsFrench", "fr_FR", "1.234,5", kNone},
    {"CommaSwiss", "de_CH", "25,5", kNone},
    {"TwoPoints", "fr_FR", "1.2.3", kNone},
    {"MixedScripts", "ar_EG", "\u06612", kNone},
    {"ExponentWithoutDigits", "en_US", "1e", kNone},
    {"BeyondDoubles", "en_US", "1e999", kNone},
    {"Infinity", "en_US", "inf", kNone},
    {"NotANumber", "en_US", "nan", kNone},
    {"Hexadecimal", "en_US", "0x10", kNone},
    {"PointAlone", "pl_PL", ".", kNone},
    {"GroupsAfterZeroFrench", "fr_FR", "0 125", kNone},
    {"FullWidthCommaNotAGroupJapanese", "ja_JP", "\uff11\uff0c\uff15", kNone},
    {"FullWidthTwoPointsJapanese", "ja_JP", "\uff11\uff0e\uff12\uff0e\uff13", kNone},
};

class TypedNumberRead : public ::testing::TestWithParam<Typed> {};

TEST_P(TypedNumberRead, InTheWindowsFormOrTheUsersOwn)
{
    const Typed& t = GetParam();
    const auto value = TypedNumber::read(QString::fromUtf8(t.text), QLocale(QString::fromLatin1(t.locale)));
    if (std::isnan(t.expected)) {
        EXPECT_FALSE(value) << t.text << " read as " << value.value_or(0.0);
    } else {
        ASSERT_TRUE(value) << t.text;
        EXPECT_DOUBLE_EQ(*value, t.expected) << t.text;
    }
}

INSTANTIATE_TEST_SUITE_P(All, TypedNumberRead, ::testing::ValuesIn(kTyped),
                         [](const auto& i) { return std::string(i.param.name); });

// Texts the window's form and the user's read as two numbers: none of them is taken, and the
// refusal names both with a way to type each that has one reading.
struct TwoWays {
    const char* name;
    const char* locale;
    const char* text;
    double window;
    double users;
    const char* why; // UTF-8
};

const TwoWays kTwoWays[] = {
    {"ThousandGerman", "de_DE", "1.500", 1.5, 1500.0,
     "\u201c1.500\u201d is read two ways: 1,5 with the point as the decimal point, or 1500 with the point between "
     "digit groups. Type 1,5 or 1500."},
    {"ThreeDecimalsSpanish", "es_ES", "1.234", 1.234, 1234.0,
     "\u201c1.234\u201d is read two ways: 1,234 with the point as the decimal point, or 1234 with the point between "
     "digit groups. Type 1,234 or 1234."},
    {"NegativeBrazilian", "pt_BR", "-12.500", -12.5, -12500.0,
     "\u201c-12.500\u201d is read two ways: -12,5 with the point as the decimal point, or -12500 with the point "
     "between digit groups. Type -12,5 or -12500."},
    {"ExponentItalian", "it_IT", "1.500e3", 1500.0, 1500000.0,
     "\u201c1.500e3\u201d is read two ways: 1500 with the point as the decimal point, or 1500000 with the point "
     "between digit groups. Type 1500 or 1500000."},
    {"FullWidthGerman", "de_DE", "\uff11\uff0e\uff15\uff10\uff10", 1.5, 1500.0,
     "\u201c\uff11\uff0e\uff15\uff10\uff10\u201d is read two ways: 1,5 with the point as the decimal point, or "
     "1500 with the point between digit groups. Type 1,5 or 1500."},
};

class TypedNumberTwoWays : public ::testing::TestWithParam<TwoWays> {};

TEST_P(TypedNumberTwoWays, AreNeverGuessed)
{
    const TwoWays& t = GetParam();
    const QLocale locale(QString::fromLatin1(t.locale));
    const QString text = QString::fromUtf8(t.text);
    EXPECT_FALSE(TypedNumber::read(text, locale));
    const TypedNumber::Reading r = TypedNumber::readText(text, locale);
    ASSERT_EQ(r.kind, TypedNumber::Reading::Kind::TwoWays);
    EXPECT_DOUBLE_EQ(r.value, t.window);
    EXPECT_DOUBLE_EQ(r.usersValue, t.users);
    EXPECT_EQ(TypedNumber::refusal(text, locale).toStdString(), t.why);
    // Each way the refusal offers is read so, and one way only.
    const QString why = TypedNumber::refusal(text, locale);
    const QString ways = why.mid(why.lastIndexOf(QStringLiteral("Type ")) + 5).chopped(1);
    const QStringList each = ways.split(QStringLiteral(" or "));
    ASSERT_EQ(each.size(), 2) << ways.toStdString();
    EXPECT_EQ(TypedNumber::read(each[0], locale), t.window) << each[0].toStdString();
    EXPECT_EQ(TypedNumber::read(each[1], locale), t.users) << each[1].toStdString();
    // The window's own text of a number is read as the window wrote it.
    EXPECT_EQ(TypedNumber::readShown(text), t.window);
}

INSTANTIATE_TEST_SUITE_P(All, TypedNumberTwoWays, ::testing::ValuesIn(kTwoWays),
                         [](const auto& i) { return std::string(i.param.name); });

// The default locale is the user's: what QLocale::setDefault (or the desktop) gives.
TEST(TypedNumber, ReadsInTheDefaultLocaleUnlessToldAnother)
{
    const QLocale earlier;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    const auto french = TypedNumber::read(QStringLiteral("1 234,5"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const auto english = TypedNumber::read(QStringLiteral("1 234,5"));
    QLocale::setDefault(earlier);
    ASSERT_TRUE(french);
    EXPECT_DOUBLE_EQ(*french, 1234.5);
    EXPECT_FALSE(english);
}

TEST(TypedNumber, RefusalsQuoteTheTextAndShowBoundsInTheWindowsForm)
{
    EXPECT_EQ(TypedNumber::notANumber(QStringLiteral(" 1,2,3 ")),
              QString::fromUtf8("\u201c1,2,3\u201d is not a number."));
    EXPECT_EQ(TypedNumber::outOfRange(QStringLiteral("5000"), -1000.0, 1000.0, 2),
              QString::fromUtf8("\u201c5000\u201d is out of range: the value lies from -1 000.00 to 1 000.00."));
}

} // namespace
