// The one rule by which every reader of text point files reads a line (which fields it has,
// which of them are values, by which layout, and why a line gives no point), and the file
// reader that splits a file into such lines.
#include "pointread/TextPointFile.h"
#include "pointread/TextPointLine.h"
#include "support/NumberLocale.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using TextPointLine::Rejection;

// Columns x y z red green blue intensity class, one after the other.
TextPointLine::SLayout allEight()
{
    TextPointLine::SLayout layout;
    TextPointLine::layoutForLetters("XYZRGBIC", layout);
    return layout;
}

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
    {"CommasTabsAndCarriageReturn", "1,2,\t3.25, 10,20,30,7,6\r", Rejection::None, 3.25, 6, ""},
    {"EmptyField", "1,2,3.25,,20,30,7,6", Rejection::EmptyField, 0, 0, "red is empty"},
    {"ByteOrderMarkBeforeTheFirstField", "\xEF\xBB\xBF" "1,2,3,0,0,0,0,2", Rejection::None, 3.0, 2, ""},
    {"ExponentAndSigns", "+1e3 -2.5E-1 .5 0 0 0 7.5 65535", Rejection::None, 0.5, 65535, ""},
    {"FractionOfAClassDropped", "1 2 3 0 0 0 0 6.9", Rejection::None, 3.0, 6, ""},
    {"Empty", " \t ", Rejection::Empty, 0, 0, ""},
    {"CommaAlone", " , ", Rejection::Columns, 0, 0, "its values do not make a point"},
    {"NotAvailable", "1 2 NA 0 0 0 0 2", Rejection::NoNumber, 0, 0, "z \"NA\" is no number"},
    {"WordForAClass", "1 2 3 0 0 0 0 abc", Rejection::NoNumber, 0, 0, "class \"abc\" is no number"},
    {"NumberWithTrailingText", "3x 2 3 0 0 0 0 2", Rejection::NoNumber, 0, 0, "x \"3x\" is no number"},
    {"Semicolons", "1;2;3 0 0 0 0 2 0 0", Rejection::NoNumber, 0, 0, "x \"1;2;3\" is no number"},
    {"SignsTwice", "+-1 2 3 0 0 0 0 2", Rejection::NoNumber, 0, 0, "x"},
    {"BeyondTheDoubleRange", "1e400 2 3 0 0 0 0 2", Rejection::NoNumber, 0, 0, "x \"1e400\" is no number"},
    {"NotFinite", "1 nan 3 0 0 0 0 2", Rejection::NoNumber, 0, 0, "y \"nan\""},
    {"ByteOrderMarkInsideALine", "1 \xEF\xBB\xBF" "2 3 0 0 0 0 2", Rejection::NoNumber, 0, 0, "y"},
    {"HeightBeyondAnySurvey", "1 2 1e13 0 0 0 0 2", Rejection::Coordinate, 0, 0, "z \"1e13\" lies beyond 1e12"},
    // A value never costs its point: beyond its 16-bit field, the nearest value it holds.
    {"NegativeClass", "1 2 3 0 0 0 0 -1", Rejection::None, 3.0, 0, ""},
    {"ClassAbove16Bits", "1 2 3 0 0 0 0 70000", Rejection::None, 3.0, 65535, ""},
    {"RedBeyond16Bits", "1 2 3 1e30 0 0 0 2", Rejection::None, 3.0, 2, ""},
    {"IntensityBeyond16Bits", "1 2 3 0 0 0 70000 2", Rejection::None, 3.0, 2, ""},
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
        count == 0 ? TextPointLine::SRejected{Rejection::Empty} : TextPointLine::read(tokens, count, allEight(), v);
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

// A .pts file's first line is its count when it is one number, in any of a number's forms.
TEST(TextPointLine, CountLineIsOneNumber)
{
    const std::pair<const char*, bool> cases[] = {
        {"1000", true},  {" 1000 \r", true}, {"\xEF\xBB\xBF" "12", true}, {"10.0", true}, {"+10", true},
        {"1e3", true},   {"3 0 0", false},   {"ten", false},                {"", false},    {"1 2 3 4 5 6 7", false},
    };
    for (const auto& [line, isCount] : cases) {
        const std::string text = line;
        TextPointLine::Tokens tokens;
        const int count = TextPointLine::tokenize(text.data(), text.data() + text.size(), tokens);
        EXPECT_EQ(TextPointLine::isCountLine(tokens, count), isCount) << line;
    }
}

// A line holds no point when it starts with a comment mark, holds fewer than 3 fields or a word
// where x, y or z is read: a heading or a trailing word costs no point, whatever numbers it
// holds. Numbers or marks of a missing value there make a point whose values are damaged.
TEST(TextPointLine, NoPointInACommentOrAWordWhereCoordinatesAre)
{
    const std::pair<const char*, bool> cases[] = {
        {"2024-05-01 10:00:13 station 1", true},
        {"3D scan 2", true},
        {"12:00:05 start", true},
        {"1st strip", true},
        {"#3 strip", true},
        {"100 points follow", true},
        {"Station 3 1.52", true},
        {"Station 3 1,52", true},
        {"Block 12 100.0 m", true},
        {"1000 points 2024", true},
        {"# 512000 5403000 100", true},
        {"#512000 5403000 100", true},
        {"// 1 2 3", true},
        {"; 1 2 3", true},
        {"% 1 2 3", true},
        {"! 1 2 3", true},
        {"500000 5800000 high", true},
        {"\xEF\xBB\xBF# 1 2 3", true},
        {"7 8", true},
        {"nan nan nan", false},
        {"1 2 NA", false},
        {"NA 2 3", false},
        {"1 2 -inf", false},
        {"1 n/a 3", false},
        {"12.3.4 2 3", false},
        {"1 2 1e999", false},
        {"1 2 1e13", false},
        {"1 2 3", false},
        {"-1.5E+3 2 3", false},
        {"1001;2001;51", false},
        {"1001,5;2001,5;51,0", false},
    };
    TextPointLine::SLayout layout;
    ASSERT_TRUE(TextPointLine::layoutForLetters("XYZI", layout));
    for (const auto& [line, noPoint] : cases) {
        const std::string text = line;
        TextPointLine::Tokens tokens;
        const int count = TextPointLine::tokenize(text.data(), text.data() + text.size(), tokens);
        EXPECT_EQ(TextPointLine::holdsNoPoint(tokens, count, layout), noPoint) << line;
    }
    // By the survey's layout: x and y read from the third and fourth columns.
    TextPointLine::SLayout shifted;
    ASSERT_TRUE(TextPointLine::layoutForLetters("..XYZ", shifted));
    const std::string dated = "2024-05-01 10:00:13 512000.5 5403000.25 NA";
    TextPointLine::Tokens tokens;
    EXPECT_FALSE(TextPointLine::holdsNoPoint(tokens, TextPointLine::tokenize(dated.data(), dated.data() + dated.size(), tokens), shifted));
}

// A line or field quoted in a message: 24 characters of it whatever its bytes, a byte-order
// mark no part of it, control bytes shown escaped rather than written raw to a terminal.
TEST(TextPointLine, QuotedTextShowsCharactersNotBytes)
{
    using namespace std::string_view_literals;
    const std::pair<std::string_view, const char*> cases[] = {
        {"Station 3 1.52"sv, "\"Station 3 1.52\""},
        {"2024-05-01 10:00:13 station 1"sv, "\"2024-05-01 10:00:13 stat...\""},
        {"\xEF\xBB\xBF" "2024-05-01 10:00:13 station 1"sv, "\"2024-05-01 10:00:13 stat...\""},
        {"1 2 \0\x1A 3"sv, "\"1 2 \\x00\\x1a 3\""},
        {"Sta\xC5\x82ion \xC5\x81\xC3\xB3" "d\xC5\xBA 1 2 3 4 5 6 7"sv, "\"Sta\u0142ion \u0141\u00F3d\u017A 1 2 3 4 5 6...\""},
    };
    for (const auto& [text, shown] : cases)
        EXPECT_EQ(TextPointLine::quotedText(text), QString::fromUtf8(shown)) << shown;
}

// Counted once per file, the first named; empty lines hold nothing and are not counted.
TEST(TextPointLine, RejectedLinesSayTheCountAndTheFirst)
{
    TextPointLine::RejectedLines lines;
    EXPECT_TRUE(lines.text().isEmpty());
    lines.add(2, {Rejection::Empty});
    lines.add(4, {Rejection::NoNumber, TextPointLine::FieldZ, "NA"});
    lines.add(9, {Rejection::Coordinate, TextPointLine::FieldX, "1e13"});
    EXPECT_EQ(lines.count(), 2);
    EXPECT_EQ(lines.text(), "2 line(s) skipped as no point (the first, line 4: z \"NA\" is no number)");
}

// A colour or class its field cannot hold is the nearest value it holds, and the line says which.
TEST(TextPointLine, ValuesBeyondTheirFieldAreTheNearestTheyHold)
{
    const std::string line = "1 2 3 -7 65536 12.9 -2048.5 70000";
    TextPointLine::Tokens tokens;
    const int count = TextPointLine::tokenize(line.data(), line.data() + line.size(), tokens);
    TextPointLine::SValues v;
    const TextPointLine::SRejected r = TextPointLine::read(tokens, count, allEight(), v);
    ASSERT_EQ(int(r.why), int(Rejection::None));
    EXPECT_EQ(v.red, 0);
    EXPECT_EQ(v.green, 65535);
    EXPECT_EQ(v.blue, 13); // a colour's fraction is rounded, and said
    EXPECT_EQ(v.intensity, -2048.5);
    EXPECT_EQ(v.cls, 65535);
    EXPECT_EQ(r.clamped, (1u << TextPointLine::FieldRed) | (1u << TextPointLine::FieldGreen)
                             | (1u << TextPointLine::FieldClass));
    EXPECT_EQ(r.rounded, 1u << TextPointLine::FieldBlue);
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

struct LayoutCase {
    const char* name;
    const char* letters;
    bool found;
    char missing; // '\0' when none
    TextPointLine::Columns columns;
    int needed;
};

class LayoutStrings : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(LayoutStrings, ResolveFieldPositions)
{
    const LayoutCase& c = GetParam();
    TextPointLine::SLayout layout;
    char missing = '\0';
    ASSERT_EQ(TextPointLine::layoutForLetters(c.letters, layout, &missing), c.found);
    EXPECT_EQ(missing, c.missing);
    if (c.found) {
        EXPECT_EQ(layout.columns, c.columns);
        EXPECT_EQ(layout.needed, c.needed);
    }
}

INSTANTIATE_TEST_SUITE_P(
    All, LayoutStrings,
    ::testing::Values(LayoutCase{"Empty", "", false, 'X', {}, 0},
                      LayoutCase{"Plain", "XYZ", true, '\0', {0, 1, 2, -1, -1, -1, -1, -1}, 3},
                      LayoutCase{"LowerCaseClass", "xyzc", true, '\0', {0, 1, 2, -1, -1, -1, -1, 3}, 4},
                      LayoutCase{"SkippedColumn", "XY-Z", true, '\0', {0, 1, 3, -1, -1, -1, -1, -1}, 4},
                      LayoutCase{"AllEight", "CIXYZRGB", true, '\0', {2, 3, 4, 5, 6, 7, 1, 0}, 8},
                      LayoutCase{"FirstOccurrenceCounts", "XYZX", true, '\0', {0, 1, 2, -1, -1, -1, -1, -1}, 3},
                      // Only eight columns are read: a letter further is none, and a coordinate
                      // there leaves the layout without it.
                      LayoutCase{"IntensityPastTheEighthColumn", "XYZ......I", true, '\0', {0, 1, 2, -1, -1, -1, -1, -1}, 3},
                      LayoutCase{"ZPastTheEighthColumn", "XY.......Z", false, 'Z', {}, 0},
                      LayoutCase{"NoY", "XZI", false, 'Y', {}, 0},
                      LayoutCase{"NoXNoZ", "YI", false, 'X', {}, 0}),
    [](const auto& i) { return std::string(i.param.name); });

// Without a layout file, the first point line's count of columns gives the layout; the two
// tables the programs once had differ only where one dropped values the other kept (8 and
// more columns keep intensity, colour and class).
TEST(TextPointLine, ColumnCountsChooseTheLayout)
{
    const std::pair<int, const char*> cases[] = {{3, "XYZ"},     {4, "XYZI"},    {5, "XYZ"},      {6, "XYZRGB"},
                                                 {7, "XYZIRGB"}, {8, "XYZIRGBC"}, {12, "XYZIRGBC"}};
    for (const auto& [count, letters] : cases) {
        TextPointLine::SLayout layout;
        ASSERT_TRUE(TextPointLine::layoutForCount(count, layout)) << count;
        EXPECT_EQ(layout.letters, letters) << count;
    }
    TextPointLine::SLayout none;
    EXPECT_FALSE(TextPointLine::layoutForCount(2, none));
}

struct LayoutLineCase {
    const char* name;
    const char* letters;
    const char* line;
    Rejection why;
    double z;
    double intensity;
    quint16 cls;
};

class LayoutLines : public ::testing::TestWithParam<LayoutLineCase> {};

// A line fits its layout or is rejected: never shifted, never a missing column read as 0.
TEST_P(LayoutLines, ParseOrReject)
{
    const LayoutLineCase& c = GetParam();
    TextPointLine::SLayout layout;
    ASSERT_TRUE(TextPointLine::layoutForLetters(c.letters, layout));
    const std::string line = c.line;
    TextPointLine::Tokens tokens;
    const int count = TextPointLine::tokenize(line.data(), line.data() + line.size(), tokens);
    TextPointLine::SValues v;
    ASSERT_EQ(int(TextPointLine::read(tokens, count, layout, v).why), int(c.why));
    if (c.why == Rejection::None) {
        EXPECT_DOUBLE_EQ(v.z, c.z);
        EXPECT_EQ(v.intensity, c.intensity);
        EXPECT_EQ(v.cls, c.cls);
    }
}

INSTANTIATE_TEST_SUITE_P(
    All, LayoutLines,
    ::testing::Values(LayoutLineCase{"Blanks", "XYZI", "1 2 3.5 7", Rejection::None, 3.5, 7, 0},
                      LayoutLineCase{"CommasAndTabs", "XYZI", "1,2,\t3.25,8", Rejection::None, 3.25, 8, 0},
                      LayoutLineCase{"EmptyFieldRead", "XYZI", "1,2,3.25,,8", Rejection::EmptyField, 0, 0, 0},
                      LayoutLineCase{"EmptyFieldNotRead", "XYZ", "1,2,3.25,,8", Rejection::None, 3.25, 0, 0},
                      LayoutLineCase{"TrailingComma", "XYZI", "1,2,3,4,", Rejection::None, 3.0, 4, 0},
                      LayoutLineCase{"LeadingComma", "XYZ", ",1,2,3", Rejection::EmptyField, 0, 0, 0},
                      LayoutLineCase{"TwoNumbers", "XYZ", "1 2", Rejection::Columns, 0, 0, 0},
                      LayoutLineCase{"SkippedThirdColumn", "XY-Z", "1 2 9 4", Rejection::None, 4.0, 0, 0},
                      LayoutLineCase{"ThreeColumnsForFourthZ", "XY-Z", "1 2 9", Rejection::Columns, 0, 0, 0},
                      LayoutLineCase{"RgbLayoutFourColumns", "XYZRGB", "1 2 3 4", Rejection::Columns, 0, 0, 0},
                      LayoutLineCase{"ExtraColumnsNotRead", "XYZ", "1 2 3 4 5", Rejection::None, 3.0, 0, 0},
                      LayoutLineCase{"WholeClassWithFraction", "XYZC", "1 2 3 6.9", Rejection::None, 3.0, 0, 6},
                      // An intensity is a real, kept as the file holds it (a scanner's are signed).
                      LayoutLineCase{"IntensityAbove16Bits", "XYZI", "1 2 3 70000", Rejection::None, 3.0, 70000, 0},
                      LayoutLineCase{"NegativeIntensity", "XYZI", "1 2 3 -5.5", Rejection::None, 3.0, -5.5, 0},
                      LayoutLineCase{"HugeColour", "XYZRGB", "1 2 3 1e20 0 0", Rejection::None, 3.0, 0, 0},
                      LayoutLineCase{"NanClass", "XYZC", "1 2 3 nan", Rejection::NoNumber, 0, 0, 0},
                      LayoutLineCase{"ColourAboveSixteenBits", "XYZRGB", "1 2 3 65536 0 0", Rejection::None, 3.0, 0, 0},
                      LayoutLineCase{"InfiniteX", "XYZ", "inf 2 3", Rejection::NoNumber, 0, 0, 0}),
    [](const auto& i) { return std::string(i.param.name); });

// A carriage return or a line feed ends a line; split says where, whatever follows.
TEST(TextPointLine, SplitStopsAtEitherLineEnd)
{
    const std::string text = "1 2 3\r4,5,6\n\n7 8 9";
    std::vector<int> counts;
    std::vector<std::string> firsts;
    for (const char* p = text.data(); p < text.data() + text.size();) {
        TextPointLine::Tokens tokens;
        int count = 0;
        p = TextPointLine::split(p, text.data() + text.size(), tokens, count) + 1;
        counts.push_back(count);
        firsts.emplace_back(tokens[0]);
    }
    EXPECT_EQ(counts, (std::vector<int>{3, 3, 0, 3}));
    EXPECT_EQ(firsts, (std::vector<std::string>{"1", "4", "", "7"}));
}

} // namespace

namespace {

// A file of several read blocks, every kind of line end, line ends and lines cut at every
// place a block ends: each line is one point, in order, and so is every sample.
TEST(TextPointFile, LinesAcrossReadBlocksAreWholeWhateverTheirEnds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("big.xyz");
    const char* const ends[] = {"\n", "\r\n", "\r"};
    QByteArray text;
    int lines = 0;
    while (text.size() < (5 << 20) / 2) {
        text += QByteArray::number(lines) + " 2." + QByteArray(lines % 13, '5') + " 3 " + QByteArray::number(lines % 7)
                + ends[lines % 3];
        ++lines;
    }
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(text), text.size());
    }
    TextPointFile file(path);
    ASSERT_EQ(file.open(), TextPointFile::Opened::Points);
    TextPointLine::SValues v;
    int n = 0;
    while (file.next(v)) {
        ASSERT_EQ(v.x, double(n)) << n;
        ASSERT_EQ(v.intensity, n % 7) << n;
        ASSERT_EQ(file.lineNumber(), n + 1);
        ++n;
    }
    EXPECT_EQ(n, lines);
    EXPECT_EQ(file.rejected().count(), 0);
    EXPECT_TRUE(file.unreadColumnsText().isEmpty());
    EXPECT_EQ(file.position(), text.size());

    bool isPoint = false;
    qint64 bytes = 0;
    for (qint64 at = 0; at < text.size() - 100; at += 9973) {
        ASSERT_TRUE(file.sampleAfter(at, v, isPoint, bytes)) << at;
        ASSERT_TRUE(isPoint) << at;
    }
    // Sampling moved the reading: a pass starts again from the first line.
    ASSERT_TRUE(file.rewind());
    ASSERT_TRUE(file.next(v));
    EXPECT_EQ(v.x, 0.0);
    EXPECT_EQ(file.lineNumber(), 1);
}

} // namespace

namespace {

QString writeText(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile file(dir.filePath(name));
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return file.fileName();
}

// Lines before the first line of 3 values that hold fewer (a count, a title) are no point: they
// are passed over and counted, and reading goes on; a .pts file's count line is its own.
TEST(TextPointFile, LeadingLinesOfFewerThanThreeValuesArePassedOverAndCounted)
{
    QTemporaryDir dir;
    struct Case {
        const char* name;
        QByteArray text;
        qint64 passedOver;
        double firstX;
    };
    const Case cases[] = {
        {"count.txt", "3\n1 2 3\n4 5 6\n7 8 9\n", 1, 1.0},
        {"count.xyz", "3\r4 5 6\r7 8 9\r", 1, 4.0},
        {"title.txt", "\nSurvey 2019\n2\n\n10 20 30\n", 2, 10.0},
        {"count.pts", "2\n1 2 3 -8 0 0 0\n4 5 6 7 0 0 0\n", 0, 1.0},
        {"title.pts", "scan\n2\n1 2 3 -8 0 0 0\n", 2, 1.0},
    };
    for (const Case& c : cases) {
        TextPointFile file(writeText(dir, c.name, c.text));
        ASSERT_EQ(file.open(), TextPointFile::Opened::Points) << c.name;
        for (int pass = 0; pass < 2; ++pass) {
            TextPointLine::SValues v;
            ASSERT_TRUE(file.next(v)) << c.name;
            EXPECT_EQ(v.x, c.firstX) << c.name;
            while (file.next(v)) {
            }
            EXPECT_EQ(file.rejected().count(), 0) << c.name;
            EXPECT_EQ(file.changes().passedOver(), c.passedOver) << c.name;
            ASSERT_TRUE(file.rewind());
        }
    }
    TextPointFile counted(dir.filePath("count.txt"));
    ASSERT_EQ(counted.open(), TextPointFile::Opened::Points);
    EXPECT_EQ(counted.changes().texts(),
              QStringList{"1 line(s) before the first point passed over as no point (a count, a title): a comment, fewer than 3 values, or a word where x, y and z are read (the first, "
                          "line 1: \"3\")"});

    // No line holds x, y and z: refused, saying so.
    TextPointFile two(writeText(dir, "two.txt", "3\n1 2\n4 5\n"));
    EXPECT_EQ(two.open(), TextPointFile::Opened::TooFewColumns);
    EXPECT_EQ(two.errorText(), "no line holds 3 values (x, y and z); 3 line(s) hold fewer");
}

// Colours are fractions of full scale when the first point lines holding a colour not zero
// write values of 0 to 1 with a decimal point, and hardly any beyond 1; such a value is out of
// range, the nearest full scale and said, never a reason to read the file as whole values.
// Values all 0 or 1 without a decimal point are whole values, said; otherwise whole values, a
// fraction rounded and said.
TEST(TextPointFile, ColourFractionsAreDecidedForTheFileAndEveryOtherValueIsSaid)
{
    QTemporaryDir dir;
    const auto lines = [](int n, const char* colours) {
        QByteArray text;
        for (int i = 0; i < n; ++i)
            text += QByteArray::number(1000 + i) + " 2000 50 " + colours + "\n";
        return text;
    };
    struct Case {
        const char* name;
        QByteArray text;
        bool fractions;
        quint16 lastRed;      // of the last line
        const char* said;     // part of the account; none when nothing more
    };
    const Case cases[] = {
        {"fractions.txt", lines(10, "0.5 0 1"), true, 32768, nullptr},
        {"wholeNumbersWritten.txt", lines(10, "1.0 0.0 1.0"), true, 65535, nullptr},
        {"wholeZeroOne.txt", lines(10, "1 0 1"), false, 1,
         "its colours are all 0 or 1 in its first lines, written without a decimal point: read as whole values"},
        {"beyondAtOnce.txt", lines(10, "0.5 0 1") + lines(1, "1.5 0 1"), true, 65535,
         "1 red value(s) outside 0 to 1 among colours read as fractions taken as the nearest it holds, 0 or full "
         "scale (the first, line 11: \"1.5\" as 65535)"},
        {"wholeWithSomeFractions.txt", lines(5, "0.5 0 1") + lines(5, "200 0 1"), false, 200,
         "5 red value(s) with a fraction written as the nearest whole number"},
        {"zerosFirst.txt", lines(9000, "0 0 0") + lines(10, "0.25 0.5 1"), true, 16384, nullptr},
        {"beyondLater.txt", lines(9000, "0.5 0 1") + lines(1, "200 0 1"), true, 65535,
         "1 red value(s) outside 0 to 1 among colours read as fractions taken as the nearest it holds, 0 or full "
         "scale (the first, line 9001: \"200\" as 65535)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextPointFile file(writeText(dir, c.name, c.text));
        ASSERT_EQ(file.open(), TextPointFile::Opened::Points);
        TextPointLine::SValues v, last;
        while (file.next(v))
            last = v;
        EXPECT_EQ(file.changes().coloursAsFractions(), c.fractions);
        EXPECT_EQ(last.red, c.lastRed);
        EXPECT_EQ(last.blue, c.fractions ? 65535 : 1);
        const QString said = file.changes().texts().join("; ");
        if (c.said)
            EXPECT_NE(said.indexOf(QString::fromUtf8(c.said)), -1) << said.toStdString();
    }
}

// Blocks headed by a date: the headings are passed over and counted, never a point left out, and
// the layout is the first point line's, not the heading's count of fields.
TEST(TextPointFile, HeadingsOfBlocksAreNoPoints)
{
    QTemporaryDir dir;
    QByteArray text;
    for (int block = 1; block <= 3; ++block) {
        text += "2024-05-01 10:00:1" + QByteArray::number(block) + " station " + QByteArray::number(block) + "\n";
        for (int i = 0; i < 4; ++i)
            text += QByteArray::number(512000 + block * 10 + i) + " 5403000.5 101.25\n";
    }
    text += "3D scan 2\n12:00:05 start\n1st strip\n512100 5403001 NA\n";
    TextPointFile file(writeText(dir, "dated.txt", text));
    ASSERT_EQ(file.open(), TextPointFile::Opened::Points) << file.errorText().toStdString();
    EXPECT_EQ(file.layout().letters, "XYZ");
    TextPointLine::SValues v;
    int points = 0;
    while (file.next(v))
        ++points;
    EXPECT_EQ(points, 12);
    EXPECT_EQ(file.changes().passedOver(), 1);
    EXPECT_EQ(file.changes().passedOverAmongPoints(), 5);
    // The point whose height is damaged is still one left out.
    EXPECT_EQ(file.rejected().count(), 1);
    EXPECT_EQ(file.rejected().text(), "1 line(s) skipped as no point (the first, line 19: z \"NA\" is no number)");

    // Headings alone: no line holds a point, said so.
    TextPointFile headings(writeText(dir, "headings.txt", "2024-05-01 10:00:13 station 1\n3D scan 2\n"));
    EXPECT_EQ(headings.open(), TextPointFile::Opened::NoPointLine);
}

// Colours and classes beyond their 16 bits are counted in the one account of the reading, the
// first named; the point stays.
TEST(TextPointFile, ValuesBeyondTheirFieldAreCountedOnce)
{
    QTemporaryDir dir;
    const QString path = writeText(dir, "c.txt", "1 2 3 0 0 0 0 2\n1 2 3 0 0 0 0 70000\n1 2 3 0 70000 0 0 90000\n");
    TextPointFile file(path);
    ASSERT_EQ(file.open(), TextPointFile::Opened::Points);
    TextPointLine::SValues v;
    int points = 0;
    while (file.next(v))
        ++points;
    EXPECT_EQ(points, 3);
    EXPECT_EQ(file.changes().clamped(ReadChanges::Class), 2);
    EXPECT_EQ(file.changes().clamped(ReadChanges::Red), 1); // x y z intensity red green blue class
    EXPECT_EQ(file.changes().texts(),
              (QStringList{"1 red value(s) its field cannot hold taken as the nearest it holds, 0 to 65535 (the "
                           "first, line 3: \"70000\" as 65535)",
                           "2 class value(s) its field cannot hold taken as the nearest it holds, 0 to 65535 (the "
                           "first, line 2: \"70000\" as 65535)"}));
    ASSERT_TRUE(file.rewind());
    EXPECT_TRUE(file.changes().isEmpty());
}

} // namespace
