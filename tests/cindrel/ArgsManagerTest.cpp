// The two argument forms: options as whole arguments or glued to their value, the length
// rules of glued values, and every element of a conversion project file.
#include "CindrelFixtures.h"

#include "cindrel/ArgsManager.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// One row of the table: the arguments given and what the parser must report for them.
struct CommandLine {
    // Becomes the suffix of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    std::vector<const char*> args; // after the program name
    bool correct;
    // Compared for refused rows too: inputs found before the refusal are still reported.
    std::vector<const char*> inputs;
    // Compared only when the row is correct, so the empty text of a refused row checks nothing.
    const char* output;
};

// The rows pin where length and position decide. Glued "-ia.las" gives a.las, while the shorter
// "-ia.b" gives no input and yet the line is accepted. "-oout.las" is taken ahead of "-i", but
// refused as the last argument.
const CommandLine kCommandLines[] = {
    {"TooFew", {"-s"}, false, {}, ""},
    {"TwoInputs", {"-i", "a.las", "b.las", "-o", "out.txt"}, true, {"a.las", "b.las"}, "out.txt"},
    {"GluedInput", {"-ia.las", "-o", "out.las"}, true, {"a.las"}, "out.las"},
    {"ShortGluedInputIsDropped", {"-ia.b", "-o", "out.las"}, true, {}, "out.las"},
    {"GluedOutputLastIsNotExamined", {"-i", "a.las", "-oout.las"}, false, {"a.las"}, ""},
    {"GluedOutputBeforeInput", {"-oout.las", "-i", "a.las"}, true, {"a.las"}, "out.las"},
    // An argument no option takes would be left out without a word: refused.
    {"ExtraAfterGluedOutput", {"-i", "a.las", "-oout.las", "x"}, false, {"a.las"}, ""},
    {"OutputOptionLast", {"-i", "a.las", "-o"}, false, {"a.las"}, ""},
    {"OutputFirst", {"-o", "out.las", "-i", "a.las"}, true, {"a.las"}, "out.las"},
    // Hyphens inside file names are no options.
    {"NamesHoldingOptions", {"-i", "in.las", "tile-overlap.las", "-o", "out.las"}, true,
     {"in.las", "tile-overlap.las"}, "out.las"},
    {"FolderHoldingOutputOption", {"-i", "2024-oct/a.las", "-o", "b-old-i.las"}, true,
     {"2024-oct/a.las"}, "b-old-i.las"},
    {"NoInputOption", {"x.las", "-o", "out.las"}, false, {}, ""},
};

class ArgsManagerCommandLine : public ::testing::TestWithParam<CommandLine> {};

TEST_P(ArgsManagerCommandLine, FindsInputsAndOutput)
{
    const CommandLine& c = GetParam();
    // The program name comes first, as in argv, so the row's own arguments start at index 1.
    QStringList args{QStringLiteral("Cindrel")};
    for (const char* a : c.args)
        args << QString::fromUtf8(a);
    // Parsing happens in the constructor; the getters can be asked at once, in any order.
    const ArgsManager m(args);
    EXPECT_EQ(m.areArgsCorrect(), c.correct);
    QStringList inputs;
    for (const char* i : c.inputs)
        inputs << QString::fromUtf8(i);
    EXPECT_EQ(m.getInputFileNames(), inputs);
    if (c.correct) {
        EXPECT_EQ(m.getOutputFileName(), QString::fromUtf8(c.output));
    }
    // None of the rows gives an EPSG code or a class, so each must leave 0 for no code and an
    // empty filter.
    EXPECT_EQ(m.getInputCoordsEPSG(), 0);
    EXPECT_TRUE(m.getClassesToConvert().isEmpty());
}

// The lambda names each case after its row, so a failure shows TooFew instead of an index.
INSTANTIATE_TEST_SUITE_P(All, ArgsManagerCommandLine, ::testing::ValuesIn(kCommandLines),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(ArgsManagerProject, ReadsEveryElementByNameWhateverTheNesting)
{
    QTemporaryDir dir(cindreltest::scratchTemplate());
    const QString path = dir.filePath("CCproject.xml");
    const QString ext = QStringLiteral("_2180");
    // The second input has a blank and letters beyond ASCII, so it must survive both the file's
    // encoding and the parser unsplit.
    cindreltest::writeFile(path, cindreltest::projectXml({"/d/a.las", QString::fromUtf8("/d/łódź b.laz")},
                                                         "/out/*.las", 2180, 4326, {2, 6}, &ext));
    // The option is written "-f " with a trailing blank here and "-f" further down; both must be
    // accepted.
    const ArgsManager m(QStringList{"Cindrel", "-f ", path});
    ASSERT_TRUE(m.areArgsCorrect());
    EXPECT_EQ(m.getInputFileNames(), QStringList({"/d/a.las", QString::fromUtf8("/d/łódź b.laz")}));
    EXPECT_EQ(m.getOutputFileName(), "/out/*.las");
    EXPECT_EQ(m.getOutputFilesNameExtension(), "_2180");
    EXPECT_EQ(m.getInputCoordsEPSG(), 2180);
    EXPECT_EQ(m.getOutputCoordsEPSG(), 4326);
    EXPECT_EQ(m.getClassesToConvert(), QList<int>({2, 6}));

    // Other root name, other nesting, text split by a comment, an EPSG code left empty.
    cindreltest::writeFile(path, "<project><a><output>/o/<!-- c -->x.txt</output></a>"
                                 "<input file=\"1.txt\"/><b><input/></b>"
                                 "<input_epsg> </input_epsg>"
                                 "<class number=\" 7 \"/><class number=\"-1\"/></project>");
    // A new manager is needed since the file at the same path has been rewritten.
    const ArgsManager other(QStringList{"Cindrel", "-f", path});
    ASSERT_TRUE(other.areArgsCorrect());
    // The text on both sides of the comment is joined: "/o/" and "x.txt" give "/o/x.txt".
    EXPECT_EQ(other.getOutputFileName(), "/o/x.txt");
    // An input element without a file attribute is not skipped; it counts as an empty name.
    EXPECT_EQ(other.getInputFileNames(), QStringList({"1.txt", ""}));
    // A blank code reads as 0, the same as the output code, whose element is absent.
    EXPECT_EQ(other.getInputCoordsEPSG(), 0);
    EXPECT_EQ(other.getOutputCoordsEPSG(), 0);
    // Blanks around a number are ignored, and -1 is accepted as a class, whereas the next test has
    // -2 refused.
    EXPECT_EQ(other.getClassesToConvert(), QList<int>({7, -1}));
    EXPECT_TRUE(other.getOutputFilesNameExtension().isEmpty());
}

// A class filter that is no class number would match nothing, and an EPSG code that is none
// would drop the transformation: the arguments are refused, naming the element.
TEST(ArgsManagerProject, ClassThatIsNoNumberIsAnArgumentError)
{
    QTemporaryDir dir(cindreltest::scratchTemplate());
    const QString path = dir.filePath("CCproject.xml");
    // Letters, a fraction, a negative number and 99999999999, which is beyond a 32-bit integer (at
    // most 2147483647), are among the codes. Each is tried in both elements.
    for (const char* code : {"abc", "2180.5", "-4326", "99999999999", "\xD9\xA2\xD9\xA1"}) {
        for (const char* element : {"input_epsg", "output_epsg"}) {
            // The rest of the file is complete, with an output and an input, so only the code can
            // cause the refusal.
            cindreltest::writeFile(path, QByteArray("<project><output>/o/x.txt</output><input file=\"a.txt\"/><")
                                             + element + ">" + code + "</" + element + "></project>");
            EXPECT_FALSE(ArgsManager(QStringList{"Cindrel", "-f ", path}).areArgsCorrect()) << element << " " << code;
        }
    }
    // 65536 is one above the largest 16-bit code, 65535. An empty class number is refused, unlike
    // a blank EPSG code.
    for (const char* number : {"x", "", "2.5", "65536", "-2"}) {
        // The good class 2 stands first: one valid class must not let the bad one after it pass.
        cindreltest::writeFile(path, QByteArray("<project><output>/o/x.txt</output><input file=\"a.txt\"/>"
                                                "<class number=\"2\"/><class number=\"")
                                         + number + "\"/></project>");
        // The number is printed on failure because all rounds share this line and the same path.
        EXPECT_FALSE(ArgsManager(QStringList{"Cindrel", "-f ", path}).areArgsCorrect()) << number;
    }
}

TEST(ArgsManagerProject, PathsWithMarkupAreDataOnly)
{
    QTemporaryDir dir(cindreltest::scratchTemplate());
    const QString path = dir.filePath("CCproject.xml");
    // Quotes, ampersands and shell characters stay as written, escaped in the file.
    const QString nasty = QStringLiteral("/d/a \"b\" & $(rm -rf x); `c`.las");
    // The output name has angle brackets too, which would read as an element if they were not
    // escaped.
    cindreltest::writeFile(path, cindreltest::projectXml({nasty}, "/o/<x>.txt"));
    const ArgsManager m(QStringList{"Cindrel", "-f ", path});
    ASSERT_TRUE(m.areArgsCorrect());
    // Comparing the whole list also proves that the blanks and the semicolon did not split the
    // name in two.
    EXPECT_EQ(m.getInputFileNames(), QStringList({nasty}));
    EXPECT_EQ(m.getOutputFileName(), "/o/<x>.txt");
}

} // namespace
