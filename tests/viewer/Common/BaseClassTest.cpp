/*
 * Pins down the exact behaviour of small value types: reading, printing and comparing points,
 * growing, comparing and parsing boxes, and converting colours between 8 and 16 bits. Where many
 * inputs share one check, a table of named rows feeds a parameterised test, and the row name
 * becomes part of the test name. Targets are often preset to a recognisable value, so a failed
 * call also shows what it did or did not write.
 */
#include "Common/BaseClass.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <string>

namespace {

// --- double3 -------------------------------------------------------------------------

struct TripleEquality {
    // Becomes the suffix of the test name, so it must be unique in its table and hold only
    // letters, digits or underscores. The other tables follow the same rule.
    const char* name;
    double3 other;
    bool equal;
};

class Double3Equality : public ::testing::TestWithParam<TripleEquality> {};

TEST_P(Double3Equality, UsesAbsoluteToleranceOnEachAxis)
{
    const double3 base(1, 2, 3);
    EXPECT_EQ(base == GetParam().other, GetParam().equal);
    // Compared in both directions, because the tolerance must not depend on which operand is on
    // the left.
    EXPECT_EQ(GetParam().other == base, GetParam().equal);
}

// The rows enclose the tolerance: a difference of 0.00009 is still equal, while 0.00010001 is not.
// Values below the base count as well, as with 1.9998 against 2.
const TripleEquality kTripleEqualities[] = {
    {"Identical", double3(1, 2, 3), true},
    {"WithinToleranceOnX", double3(1.00009, 2, 3), true},
    {"BeyondToleranceOnX", double3(1.0002, 2, 3), false},
    {"BeyondToleranceOnY", double3(1, 1.9998, 3), false},
    {"BeyondToleranceOnZ", double3(1, 2, 3.0002), false},
    {"JustBeyondToleranceOnZ", double3(1, 2, 3.00010001), false},
};
INSTANTIATE_TEST_SUITE_P(All, Double3Equality, ::testing::ValuesIn(kTripleEqualities),
                         [](const auto& i) { return std::string(i.param.name); });

struct TripleText {
    const char* name;
    // A std::string, because the long rows are assembled at run time.
    std::string text;
    bool getZ;
    bool ok;
    double x, y, z; // z stays at its preset -1 unless read
};

class Double3FromChars : public ::testing::TestWithParam<TripleText> {};

TEST_P(Double3FromChars, ReadsTokensAndReportsMissingOnes)
{
    const TripleText& c = GetParam();
    // The preset shows which coordinates were written: after a failure, those already read keep
    // their new value and the rest stay at -1.
    double3 p(-1, -1, -1);
    EXPECT_EQ(p.setFromChars(c.text.c_str(), c.getZ), c.ok);
    EXPECT_DOUBLE_EQ(p.getX(), c.x);
    EXPECT_DOUBLE_EQ(p.getY(), c.y);
    EXPECT_DOUBLE_EQ(p.getZ(), c.z);
}

// Blanks, tabs, line ends, commas and semicolons all separate tokens, so "7,3" is two numbers and
// not a decimal comma. A token needs no valid number: "7m" reads as 7 and "abc" as 0, both with
// success. Only a missing token makes the call fail, and z is not missed when it isn't asked for.
const TripleText kTripleTexts[] = {
    {"MixedSeparators", "12.5;7,3", true, true, 12.5, 7, 3},
    {"BlanksTabsNewline", "1\t2\n3", true, true, 1, 2, 3},
    {"RunsOfSeparatorsCollapse", "  1 ,, 2 ;\t 3  ", true, true, 1, 2, 3},
    {"WithoutZ", "4 5", false, true, 4, 5, -1},
    {"ExtraTokensIgnored", "1 2 3 4", true, true, 1, 2, 3},
    {"OnlyXWithoutZFailsAfterStoringX", "12.5", false, false, 12.5, -1, -1},
    {"MissingZFailsAfterXY", "1 2", true, false, 1, 2, -1},
    {"EmptyText", "", true, false, -1, -1, -1},
    {"NonNumericReadsZero", "abc 2 x", true, true, 0, 2, 0},
    {"LeadingNumberOfToken", "7m 8.5kg -9e1", true, true, 7, 8.5, -90},
    {"PlusSignAndExponent", "+1.5 -2 3E2", true, true, 1.5, -2, 300},
    {"CarriageReturnOfWindowsLine", "1 2 3\r\n", true, true, 1, 2, 3},
    // Texts of any length: a line padded far beyond any fixed buffer.
    {"LongPaddedText", std::string(1000, ' ') + "11" + std::string(500, ',') + "22;" + std::string(300, '\t') + "33",
     true, true, 11, 22, 33},
    {"LongNumber", "1." + std::string(400, '5') + " 2 3", true, true, 1.5555555555555556, 2, 3},
};
INSTANTIATE_TEST_SUITE_P(All, Double3FromChars, ::testing::ValuesIn(kTripleTexts),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(Double3, NullTextIsRejected)
{
    double3 p(1, 2, 3);
    EXPECT_FALSE(p.setFromChars(nullptr));
    // This comparison uses the tolerance of operator==, so it would not notice a change below
    // about 0.0001.
    EXPECT_EQ(p, double3(1, 2, 3));
}

TEST(Double3, AsStringJoinsFixedValuesWithCommaAndBlank)
{
    const double3 p(1, 2.5, -3);
    EXPECT_EQ(p.AsString(2), "1.00, 2.50, -3.00");
    // The second argument drops z from the text. By default z is printed, with six decimals.
    EXPECT_EQ(p.AsString(0, false), "1, 2");  // 2.5 rounds to even, as printf does
    EXPECT_EQ(p.AsString(), "1.000000, 2.500000, -3.000000");
    // Large values are written out in full, never in exponent form. Both numbers are exactly
    // representable as doubles, so every digit is determined.
    EXPECT_EQ(double3(123456789.125, 0, 1e20).AsString(3), "123456789.125, 0.000, 100000000000000000000.000");
}

// The comma and blank written between the values collapse into one separator on reading. Three
// decimals are enough here only because no input has more.
TEST(Double3, AsStringReadsBackThroughSetFromChars)
{
    const double3 p(651234.567, 5412345.125, -12.75);
    double3 q;
    ASSERT_TRUE(q.setFromChars(p.AsString(3).c_str()));
    EXPECT_DOUBLE_EQ(q.getX(), 651234.567);
    EXPECT_DOUBLE_EQ(q.getY(), 5412345.125);
    EXPECT_DOUBLE_EQ(q.getZ(), -12.75);
}

TEST(Double3, FileItemCopiesCoordinates)
{
    Double3FileItem item;
    double3(1.5, -2.5, 1e10).getDouble3FileItem(item);
    // Exact comparison is right, since the values are copied without arithmetic.
    EXPECT_EQ(item.x, 1.5);
    EXPECT_EQ(item.y, -2.5);
    EXPECT_EQ(item.z, 1e10);
}

// --- box routines --------------------------------------------------------------------

SDoubleBBox box(double x0, double y0, double z0, double x1, double y1, double z1)
{
    // Takes all minimums first and then all maximums, which is the field order of SDoubleBBox but
    // not the order of the text form tested below.
    return SDoubleBBox{x0, y0, z0, x1, y1, z1};
}

// Compares field by field without tolerance, so a failure names the field that differs.
void expectBox(const SDoubleBBox& b, const SDoubleBBox& e)
{
    EXPECT_EQ(b.m_XMin, e.m_XMin);
    EXPECT_EQ(b.m_YMin, e.m_YMin);
    EXPECT_EQ(b.m_ZMin, e.m_ZMin);
    EXPECT_EQ(b.m_XMax, e.m_XMax);
    EXPECT_EQ(b.m_YMax, e.m_YMax);
    EXPECT_EQ(b.m_ZMax, e.m_ZMax);
}

// An empty box is inverted, with minimums at the largest double and maximums at its negative. Any
// ordinary box summed into it then replaces every bound, with no special case for the first one.
TEST(BoxRoutines, EmptyBoxAndRectangleUseTheLargestDouble)
{
    SDoubleBBox b;
    SDoubleBBox_init(b);
    expectBox(b, box(DBL_MAX, DBL_MAX, DBL_MAX, -DBL_MAX, -DBL_MAX, -DBL_MAX));
    EXPECT_EQ(DBL_MAX, 1.7976931348623157e308);

    SDoubleRect r;
    SDoubleRect_init(r);
    EXPECT_EQ(r.m_XMin, DBL_MAX);
    EXPECT_EQ(r.m_YMin, DBL_MAX);
    EXPECT_EQ(r.m_XMax, -DBL_MAX);
    EXPECT_EQ(r.m_YMax, -DBL_MAX);
}

// The first argument grows to cover the second. In the second step YMin drops from 2 to -7 and
// XMax rises from 4 to 10, while the other bounds already lie further out and stay.
TEST(BoxRoutines, SumRangeIntoEmptyBoxGivesTheOtherBoxExactly)
{
    SDoubleBBox sum;
    SDoubleBBox_init(sum);
    const SDoubleBBox a = box(-1.25, 2, 3.5, 4, 5.75, 6);
    SDoubleBBox_SumRange(sum, a);
    expectBox(sum, a);

    SDoubleBBox_SumRange(sum, box(0, -7, 4, 10, 5, 5));
    expectBox(sum, box(-1.25, -7, 3.5, 10, 5.75, 6));
}

struct BoxOverlap {
    const char* name;
    SDoubleBBox one, two;
    bool overlaps;
};

class BoxOverlaps : public ::testing::TestWithParam<BoxOverlap> {};

TEST_P(BoxOverlaps, InXAndYStrictly)
{
    const BoxOverlap& c = GetParam();
    EXPECT_EQ(SDoubleBBox_overlaps(c.one, c.two), c.overlaps);
    // Swapping the boxes must not change the answer.
    EXPECT_EQ(SDoubleBBox_overlaps(c.two, c.one), c.overlaps);
}

// Sharing only an edge is no overlap: the x ranges 0 to 10 and 10 to 20 meet at 10 and give false.
// Height plays no part, so boxes 90 apart in z still overlap.
const BoxOverlap kBoxOverlaps[] = {
    {"TouchingFaceDoesNotOverlap", box(0, 0, 0, 10, 10, 10), box(10, 0, 0, 20, 10, 10), false},
    {"TouchingInYDoesNotOverlap", box(0, 0, 0, 10, 10, 10), box(0, 10, 0, 10, 20, 10), false},
    {"ZIsIgnored", box(0, 0, 0, 10, 10, 10), box(5, 5, 100, 20, 20, 200), true},
    {"Contained", box(0, 0, 0, 10, 10, 10), box(2, 2, 2, 3, 3, 3), true},
    {"ApartInX", box(0, 0, 0, 10, 10, 10), box(11, 0, 0, 20, 10, 10), false},
    {"ApartInY", box(0, 0, 0, 10, 10, 10), box(0, -5, 0, 10, -1, 10), false},
};
INSTANTIATE_TEST_SUITE_P(All, BoxOverlaps, ::testing::ValuesIn(kBoxOverlaps),
                         [](const auto& i) { return std::string(i.param.name); });

struct BoxText {
    const char* name;
    const char* text;
    bool ok;
    SDoubleBBox expected;
};

class BoxFromString : public ::testing::TestWithParam<BoxText> {};

TEST_P(BoxFromString, ReadsSixPartsInMinMaxPairs)
{
    const BoxText& c = GetParam();
    SDoubleBBox b = box(-1, -1, -1, -1, -1, -1);
    EXPECT_EQ(SDoubleBBox_fromString(b, QString::fromUtf8(c.text)), c.ok);
    expectBox(b, c.expected);
}

// Must equal the preset in the test body, since rejected texts are expected to leave the box
// exactly as it was.
const SDoubleBBox kUntouched = box(-1, -1, -1, -1, -1, -1);
// In "1#2#3#4#5#6" the parts 1, 3 and 5 are the minimums and 2, 4 and 6 the maximums. An
// unreadable part counts as 0 and the text is still accepted, even if that puts XMax 0 below XMin
// 1. A wrong number of parts, a value that isn't finite or one as far out as 1e300 rejects the
// whole text.
const BoxText kBoxTexts[] = {
    // XMin, XMax, YMin, YMax, ZMin, ZMax: not the field order.
    {"SixParts", "1#2#3#4#5#6", true, box(1, 3, 5, 2, 4, 6)},
    {"Decimals", "-0.5#1e3#2.25#4#5#6", true, box(-0.5, 2.25, 5, 1000, 4, 6)},
    {"EmptyPartReadsZero", "1##3#4#5#6", true, box(1, 3, 5, 0, 4, 6)},
    {"NonNumberReadsZero", "1#x#3#4#5#6", true, box(1, 3, 5, 0, 4, 6)},
    {"ThreePartsUntouched", "1#2#3", false, kUntouched},
    {"SevenPartsUntouched", "1#2#3#4#5#6#7", false, kUntouched},
    {"TrailingSeparatorMakesSeven", "1#2#3#4#5#6#", false, kUntouched},
    {"EmptyTextUntouched", "", false, kUntouched},
    {"NanUntouched", "1#nan#3#4#5#6", false, kUntouched},
    {"InfinityUntouched", "1#2#3#4#-inf#6", false, kUntouched},
    {"OverflowUntouched", "1#2#1e999#4#5#6", false, kUntouched},
    {"AbsurdlyFarUntouched", "1e300#2#3#4#5#6", false, kUntouched},
    {"FarButUsable", "-1e9#2#3#4#5#6", true, box(-1e9, 3, 5, 2, 4, 6)},
};
INSTANTIATE_TEST_SUITE_P(All, BoxFromString, ::testing::ValuesIn(kBoxTexts),
                         [](const auto& i) { return std::string(i.param.name); });

// --- colours -------------------------------------------------------------------------

struct Rgb16Case {
    const char* name;
    rgb16 colour;
    // The two answers are not opposites: both can be false, but no row has both true.
    bool needs16, needs8;
};

class Rgb16Normalisation : public ::testing::TestWithParam<Rgb16Case> {};

TEST_P(Rgb16Normalisation, DetectsEightAndSixteenBitColours)
{
    EXPECT_EQ(GetParam().colour.needsNormalizationTo16bit(), GetParam().needs16);
    EXPECT_EQ(GetParam().colour.needsNormalizationTo8bit(), GetParam().needs8);
}

// One component above 255 is enough to ask for 8 bits. The rows asking for 16 bits have every
// component between 1 and 255; a single zero, as in 200, 100, 0, already prevents it.
const Rgb16Case kRgb16Cases[] = {
    {"EightBitColour", rgb16(200, 100, 1), true, false},
    {"OneComponentZero", rgb16(200, 100, 0), false, false},
    {"AllAt255", rgb16(255), true, false},
    {"OneAbove255", rgb16(300, 0, 0), false, true},
    {"SixteenBit", rgb16(65535, 256, 1), false, true},
    {"Black", rgb16(), false, false},
};
INSTANTIATE_TEST_SUITE_P(All, Rgb16Normalisation, ::testing::ValuesIn(kRgb16Cases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(Colours, Rgb16NormalisesBothWays)
{
    rgb16 c(300, 0, 65535);
    // Scaling down divides by 256 and drops the remainder, so 300 becomes 1 and 65535 becomes 255.
    // Scaling up multiplies by 256, which gives 256 and 65280: the round trip loses the low byte.
    c.Normalizeto8bit();
    EXPECT_EQ(c.getR(), 1);
    EXPECT_EQ(c.getG(), 0);
    EXPECT_EQ(c.getB(), 255);
    c.Normalizeto16bit();
    EXPECT_EQ(c.getR(), 256);
    EXPECT_EQ(c.getB(), 65280);

    RGBFileItem item;
    // The file item takes the low byte without scaling, so 0x0100 becomes 0. Wide colours have to
    // be normalised first to keep their brightness.
    rgb16(0x1234, 0x00ff, 0x0100).getRGBFileItem(item);
    EXPECT_EQ(item.r, 0x34);
    EXPECT_EQ(item.g, 0xff);
    EXPECT_EQ(item.b, 0x00);
}

TEST(Colours, EightBitColoursKeepLowBitsAndAlpha)
{
    // The constructor keeps the low eight bits and does not clamp: 0x1ff gives 0xff and 256 gives
    // 0.
    const rgb8 c(0x1ff, 256, 7);
    EXPECT_EQ(c.getR(), 0xff);
    EXPECT_EQ(c.getG(), 0);
    EXPECT_EQ(c.getB(), 7);
    EXPECT_TRUE(rgb8::needsNormalizationTo8bit(0, 256, 0));
    EXPECT_FALSE(rgb8::needsNormalizationTo8bit(255, 255, 255));

    rgb8 n;
    // Normalizeto8bit divides by 256, so 512 becomes 2 and 255 becomes 0. SetByRGB16 below keeps
    // the low byte instead, turning 0xff00 into 0.
    n.Normalizeto8bit(65535, 512, 255);
    // Converting rgb8 to rgba8 adds alpha 255, which lets one comparison cover all components.
    EXPECT_EQ(rgba8(n), rgba8(255, 2, 0, 255));
    n.SetByRGB16(rgb16(0x0102, 3, 0xff00));
    EXPECT_EQ(rgba8(n), rgba8(2, 3, 0, 255));

    EXPECT_EQ(rgba8(), rgba8(0, 0, 0, 255));
    EXPECT_EQ(rgba8(9), rgba8(9, 9, 9, 255));
    EXPECT_EQ(rgba8(300, 1, 2), rgba8(44, 1, 2, 255));
    EXPECT_EQ(rgba8(rgb8(1, 2, 3), 7), rgba8(1, 2, 3, 7));

    rgba8 a(1, 2, 3, 40);
    // Normalizeto8bit and SetByRGB16 leave alpha at 40, whereas SetByRGB8 resets it to 255.
    // zeroRGBA clears alpha too, unlike the default constructor, which gives opaque black.
    a.Normalizeto8bit(512, 768, 1024);
    EXPECT_EQ(a, rgba8(2, 3, 4, 40));
    a.SetByRGB16(rgb16(0x0105, 6, 7));
    EXPECT_EQ(a, rgba8(5, 6, 7, 40));
    a.SetByRGB8(rgb8(8, 9, 10));
    EXPECT_EQ(a, rgba8(8, 9, 10, 255));
    a.zeroRGBA();
    EXPECT_EQ(a, rgba8(0, 0, 0, 0));
}

TEST(Colours, ColorEntryDefaultsAndConversion)
{
    const colorEntry empty;
    EXPECT_EQ(empty.getName(), QString());
    EXPECT_EQ(empty.getColor(), rgba8(0, 0, 0, 255));
    EXPECT_FALSE(empty.getVisible());
    EXPECT_EQ(empty.getValue(), 0.0);

    const colorEntry ground(QStringLiteral("Ground"), rgb8(10, 20, 30), true, 2.5);
    EXPECT_EQ(ground.getColor(), rgba8(10, 20, 30, 255));
    EXPECT_EQ(ground.getColorSRGBA(), SRGBA(10, 20, 30, 255));
    EXPECT_EQ(ground.getValue(), 2.5);

    colorEntries table;
    table.Add(ground);
    // Built from an rgba8, the entry keeps its alpha of 128; one built from an rgb8, like ground,
    // is opaque.
    table.Add(colorEntry(QStringLiteral("Water"), rgba8(0, 0, 200, 128), false));
    colorEntries copy = table;
    // data() gives write access to the entries. Renaming through the copy must leave the original
    // table alone, so the two may not share storage.
    copy.data()[0].setName(QStringLiteral("Changed"));
    EXPECT_EQ(table.size(), 2);
    EXPECT_EQ(table.colors[0].getName(), QStringLiteral("Ground"));
    EXPECT_EQ(copy.colors[1].getColorSRGBA(), SRGBA(0, 0, 200, 128));
    table.Clear();
    EXPECT_EQ(table.size(), 0);
}

TEST(Colours, SrgbaFromBytesInOrder)
{
    const std::uint8_t bytes[4] = {1, 2, 3, 4};
    const SRGBA c(bytes);
    EXPECT_EQ(c, SRGBA(1, 2, 3, 4));
    // Only the last byte differs, which proves that alpha takes part in the comparison.
    EXPECT_NE(c, SRGBA(1, 2, 3, 5));
}

TEST(DeleteTab, DeletesOnceAndNullsThePointer)
{
    int* values = new int[4];
    // The pointer itself is set to null, so the argument must be an assignable variable, and it
    // must come from new[].
    DELETE_TAB(values);
    EXPECT_EQ(values, nullptr);
    DELETE_TAB(values); // a null pointer is left alone
    EXPECT_EQ(values, nullptr);
}

} // namespace
