// The built program end to end: usage lines, messages and exit codes, text and LAS outputs
// checked byte by byte, project files, class filters, changes of coordinate system and the
// real survey files of the shared test data.
#include "CindrelFixtures.h"
#include "support/BusyCore.h"
#include "support/HostileFiles.h"
#include "support/PlainTempDir.h"
#include "support/TestData.h"
#include "support/WatchedPort.h"

#include "Common/CrsDefinition.h"
#include "cindrel/lasSystemRecords.h"
#include "cindrel/lasWriteWorker.h"

#include "las/LasReader.h"
#include "las/LasWriter.h"
#include "PointsInternal/CacheBoxFile.h"
#include "PointsInternal/CacheCheck.h"
#include "support/SystemErrorText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <map>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <geo_normalize.h>
#include <geo_simpletags.h>
#include <geotiff.h>
#include <geovalues.h>
#include <cerrno>

using namespace cindreltest;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

namespace {

const QStringList kUsage = {QStringLiteral(" Velkor Cindrel"),
                            QStringLiteral(" -i listOfCloudsToConvert -o outputFile"),
                            QStringLiteral("or -f projectFile.xml")};
const QString kUsageHint = QStringLiteral("Cindrel without arguments prints how it is called.");

std::vector<std::string> std_lines(const QStringList& lines)
{
    std::vector<std::string> v;
    for (const QString& l : lines)
        v.push_back(l.toStdString());
    return v;
}

void expectUsageFirst(const ProgramRun& run)
{
    const QStringList lines = run.outLines();
    ASSERT_GE(lines.size(), kUsage.size()) << run.out.toStdString();
    EXPECT_EQ(lines.mid(0, kUsage.size()), kUsage);
}

// One call of the program: arguments with %DIR replaced by a scratch directory that holds
// a.txt (three points), project.xml (as `project` gives it), and no other file; %ENOENT in a
// line is the system's text of a missing file, in the language the program runs in.
struct Invocation {
    const char* name;
    std::vector<const char*> args;
    const char* project; // content of %DIR/project.xml, or null
    int exitCode;
    std::vector<const char*> errorLines; // expected lines of standard error, in order
    const char* errorText;               // a text one of them holds, or null
};

// Nested far deeper than any project file: the DOM parser would take minutes over it.
const std::string kDeepProject = "<root>" + [] {
    std::string levels;
    for (int i = 0; i < 100000; ++i)
        levels += "<a>";
    return levels;
}();

const Invocation kInvocations[] = {
    {"NoArguments", {}, nullptr, 1,
     {"arguments are incorrect: name the inputs after -i and the output after -o, or a project file after -f"},
     nullptr},
    // An option alone is named as in any longer list.
    {"ServerOptionAlone", {"-s"}, nullptr, 1,
     {"arguments are incorrect: unknown option -s (the options are -i, -o and -f)"}, nullptr},
    {"QuietOptionAlone", {"-q"}, nullptr, 1,
     {"arguments are incorrect: unknown option -q (the options are -i, -o and -f)"}, nullptr},
    {"InputOptionAlone", {"-i"}, nullptr, 1,
     {"arguments are incorrect: no output file is named: add -o outputFile"}, nullptr},
    {"OutputOptionAlone", {"-o"}, nullptr, 1, {"arguments are incorrect: no output file follows -o"}, nullptr},
    {"FileAlone", {"%DIR/a.txt"}, nullptr, 1,
     {"arguments are incorrect: the argument %DIR/a.txt follows no option: inputs go after -i"}, nullptr},
    {"ProjectOptionAlone", {"-f "}, nullptr, 1, {"arguments are incorrect: no project file follows -f"}, nullptr},
    {"InputsWithoutOutput", {"-i", "%DIR/a.txt"}, nullptr, 1,
     {"arguments are incorrect: no output file is named: add -o outputFile"}, nullptr},
    {"OutputOptionLast", {"-i", "%DIR/a.txt", "-o"}, nullptr, 1,
     {"arguments are incorrect: no output file follows -o"}, nullptr},
    {"GluedOutputLast", {"-i", "%DIR/a.txt", "-o%DIR/out.txt"}, nullptr, 1,
     {"arguments are incorrect: the output file as the last argument goes after -o and a blank: -o %DIR/out.txt"},
     nullptr},
    {"ShortGluedInput", {"-ia.b", "-o", "%DIR/out.txt"}, nullptr, 2,
     {"ERROR: no input file is named; nothing is converted"}, nullptr},
    {"MissingProject", {"-f ", "%DIR/none.xml"}, nullptr, 1,
     {"arguments are incorrect: can't open file %DIR/none.xml: %ENOENT"}, nullptr},
    {"MalformedProject", {"-f ", "%DIR/project.xml"}, "<root><output>x.txt</root>", 1, {},
     "arguments are incorrect: can't load project file %DIR/project.xml: line 1, column "},
    {"ProjectWithEntities", {"-f ", "%DIR/project.xml"},
     "<!DOCTYPE root [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;\">]>"
     "<root><output>&b;.txt</output><input file=\"&b;\"/></root>",
     1, {"arguments are incorrect: can't load project file %DIR/project.xml: it declares a document type"},
     nullptr},
    {"DeeplyNestedProject", {"-f ", "%DIR/project.xml"}, kDeepProject.c_str(), 1,
     {"arguments are incorrect: can't load project file %DIR/project.xml: elements nested deeper than 8 levels "
      "(at line 1)"},
     nullptr},
    {"ArgumentAfterProject", {"-f ", "%DIR/project.xml", "%DIR/a.txt"},
     "<root><input file=\"%DIR/a.txt\"/><output>%DIR/out.txt</output></root>", 1,
     {"arguments are incorrect: the argument %DIR/a.txt follows the project file %DIR/project.xml: the project "
      "file names everything"},
     nullptr},
    // Unknown options and arguments no option takes are named, and nothing is converted.
    {"UnknownOption", {"-q", "-i", "%DIR/a.txt", "-o", "%DIR/out.txt"}, nullptr, 1,
     {"arguments are incorrect: unknown option -q (the options are -i, -o and -f)"}, nullptr},
    {"UnknownOptionWithValue", {"-i", "%DIR/a.txt", "-o", "%DIR/out.txt", "-x", "foo"}, nullptr, 1,
     {"arguments are incorrect: unknown option -x (the options are -i, -o and -f)"}, nullptr},
    {"ArgumentAfterOutput", {"-i", "%DIR/a.txt", "-o", "%DIR/out.txt", "%DIR/c.txt"}, nullptr, 1,
     {"arguments are incorrect: the argument %DIR/c.txt follows the output %DIR/out.txt: inputs go after -i"},
     nullptr},
    {"ArgumentBeforeAnyOption", {"%DIR/a.txt", "-o", "%DIR/out.txt"}, nullptr, 1,
     {"arguments are incorrect: the argument %DIR/a.txt follows no option: inputs go after -i"}, nullptr},
    // The option is named once; a name glued to it is shown as it was given.
    {"InputOptionTwice", {"-i", "%DIR/a.txt", "-i", "%DIR/c.txt", "-o", "%DIR/out.txt"}, nullptr, 1,
     {"arguments are incorrect: -i is given twice: name every input after one -i"}, nullptr},
    {"InputOptionTwiceGlued", {"-i", "%DIR/a.txt", "-i%DIR/c.txt", "-o", "%DIR/out.txt"}, nullptr, 1,
     {"arguments are incorrect: -i is given twice (-i%DIR/c.txt): name every input after one -i"}, nullptr},
    {"OutputOptionTwice", {"-i", "%DIR/a.txt", "-o", "%DIR/out.txt", "-o", "%DIR/c.txt"}, nullptr, 1,
     {"arguments are incorrect: -o is given twice: one output is written"}, nullptr},
    {"ProjectWithoutInputs", {"-f ", "%DIR/project.xml"},
     "<root><output>%DIR/out.txt</output></root>", 2,
     {"ERROR: no input file is named; nothing is converted"}, nullptr},
    {"MissingInputOfLas", {"-i", "%DIR/missing.las", "-o", "%DIR/out.las"}, nullptr, 3,
     {"ERROR: %DIR/missing.las: no such file, or no reader for its suffix",
      "ERROR: %DIR/out.las: not written: %DIR/missing.las could not be read"}, nullptr},
    {"ClassThatIsNoNumber", {"-f ", "%DIR/project.xml"},
     "<root><input file=\"%DIR/a.txt\"/><output>%DIR/out.txt</output><class number=\"two\"/></root>",
     1, {}, "class \"two\" is not a class number"},
    {"ClassFilterMatchingNothing", {"-f ", "%DIR/project.xml"},
     "<root><input file=\"%DIR/a.txt\"/><output>%DIR/out.txt</output><class number=\"6\"/></root>",
     3, {}, "no point was written"},
    {"UnknownOutputSuffix", {"-i", "%DIR/a.txt", "-o", "%DIR/out.dat"}, nullptr, 3, {},
     "nothing is converted"},
    {"MissingInput", {"-i", "%DIR/a.txt", "%DIR/missing.las", "-o", "%DIR/out.txt"}, nullptr,
     3, {}, "missing.las: no such file"},
    {"OutputDirectoryMissing", {"-i", "%DIR/a.txt", "-o", "%DIR/no/out.txt"}, nullptr, 3, {},
     "can't open to write"},
    {"CacheDirectoryMissing", {"-i", "%DIR/a.txt", "-o", "%DIR/no/out.cache"}, nullptr, 3, {},
     "ERROR: %DIR/no/out.cache: not written: %DIR/no/out: cannot create a temporary folder in %DIR/no (%ENOENT)\n"},
    {"UnknownInputSystem", {"-f ", "%DIR/project.xml"},
     "<root><inputs><input file=\"%DIR/a.txt\"/></inputs><output>%DIR/out.txt</output>"
     "<input_epsg>999999</input_epsg><output_epsg>4326</output_epsg></root>",
     3, {}, "EPSG 999999 cannot be activated"},
    {"UnknownOutputSystem", {"-f ", "%DIR/project.xml"},
     "<root><inputs><input file=\"%DIR/a.txt\"/></inputs><output>%DIR/out.txt</output>"
     "<input_epsg>32633</input_epsg><output_epsg>999999</output_epsg></root>",
     3, {}, "EPSG 999999 is unknown"},
    {"OutputIsAnInput", {"-i", "%DIR/a.txt", "-o", "%DIR/../%NAME/a.txt"}, nullptr, 3, {},
     "a.txt: is also an input; nothing is converted"},
    {"Converts", {"-i", "%DIR/a.txt", "-o", "%DIR/out.txt"}, nullptr, 0, {}, nullptr},
};

class CindrelInvocation : public ::testing::TestWithParam<Invocation> {};

TEST_P(CindrelInvocation, PrintsUsageMessagesAndExitCode)
{
    const Invocation& c = GetParam();
    QTemporaryDir dir(scratchTemplate());
    ASSERT_TRUE(dir.isValid());
    const auto expand = [&](const char* text) {
        return QString::fromUtf8(text)
            .replace(QLatin1String("%DIR"), dir.path())
            .replace(QLatin1String("%NAME"), QFileInfo(dir.path()).fileName())
            .replace(QLatin1String("%ENOENT"), vxtest::systemErrorText(ENOENT)); // in the user's language
    };
    writeFile(dir.filePath("a.txt"), "1 2 3\n4 5 6\n7 8 9\n");
    if (c.project)
        writeFile(dir.filePath("project.xml"), expand(c.project).toUtf8());
    QStringList args;
    for (const char* a : c.args)
        args << expand(a);

    const ProgramRun run = runCindrel(args);

    EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
    // A refused run says why once and where the usage is; the usage itself is printed when
    // asked for (no arguments) and opens a run that converts.
    const bool refused = c.exitCode == 1 || c.exitCode == 2;
    if (c.args.empty()) {
        EXPECT_EQ(run.outLines(), kUsage);
    } else if (refused) {
        EXPECT_THAT(run.outLines(), IsEmpty());
    } else {
        expectUsageFirst(run);
    }
    if (!c.errorLines.empty()) {
        QStringList expected;
        for (const char* l : c.errorLines)
            expected << expand(l);
        if (refused && !c.args.empty())
            expected << kUsageHint;
        EXPECT_EQ(run.errLines(), expected);
    } else if (refused) {
        EXPECT_EQ(run.errLines().size(), 2) << run.err.toStdString();
        EXPECT_EQ(run.errLines().value(1), kUsageHint);
    }
    if (c.errorText) {
        EXPECT_THAT(run.err.toStdString(), HasSubstr(expand(c.errorText).toStdString()));
    }
    if (c.exitCode != 0) {
        EXPECT_FALSE(QFile::exists(dir.filePath("out.txt")));
        // Nothing claims an output that was not written.
        if (!refused) {
            EXPECT_EQ(run.outLines(), kUsage);
        }
    }
    // Nothing but what the scratch directory held, and the output of a good run.
    QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    left.removeAll("out.txt");
    left.removeAll("project.xml");
    EXPECT_EQ(left, QStringList{"a.txt"});
    // The input is never touched.
    EXPECT_EQ(readFile(dir.filePath("a.txt")), QByteArray("1 2 3\n4 5 6\n7 8 9\n"));
}

INSTANTIATE_TEST_SUITE_P(All, CindrelInvocation, ::testing::ValuesIn(kInvocations),
                         [](const auto& i) { return std::string(i.param.name); });

// What stands where a file is named, in a scratch directory that also holds a.txt. The
// device is a node the test makes in that directory (never one of the system's: a faulty
// writer would replace it). A link to a file (kept.bin) stands among the files of a cache,
// which are replaced in their own folder only.
enum class Standing { Pipe, DeviceLink, Folder, FileLink };

// A named pipe, a link to a device or a folder given as an input, as the project file, or
// where an output (or a file of a cache) is written. The open of a pipe waits for a writer
// that never comes and a device never ends: each is refused by name at once, as an argument
// that cannot be used, and left as it was; nothing is written.
struct NotAFile {
    const char* name;
    std::vector<const char*> args;
    const char* standing; // the path (under %DIR) of what is made
    Standing kind;
};

const NotAFile kNotAFiles[] = {
    {"PipeAsLasInput", {"-i", "%DIR/p.las", "-o", "%DIR/out.las"}, "p.las", Standing::Pipe},
    {"PipeAsLazInputToCache", {"-i", "%DIR/a.txt", "%DIR/p.laz", "-o", "%DIR/out.cache"}, "p.laz", Standing::Pipe},
    {"PipeAsTextInput", {"-i", "%DIR/p.txt", "-o", "%DIR/out.txt"}, "p.txt", Standing::Pipe},
    {"PipeAsPtsInput", {"-i", "%DIR/p.pts", "-o", "%DIR/out.las"}, "p.pts", Standing::Pipe},
    {"DeviceAsTextInput", {"-i", "%DIR/d.xyz", "-o", "%DIR/out.txt"}, "d.xyz", Standing::DeviceLink},
    {"FolderAsLasInput", {"-i", "%DIR/f.las", "-o", "%DIR/out.las"}, "f.las", Standing::Folder},
    {"PipeAsProjectFile", {"-f ", "%DIR/p.xml"}, "p.xml", Standing::Pipe},
    {"PipeAsLasOutput", {"-i", "%DIR/a.txt", "-o", "%DIR/p.las"}, "p.las", Standing::Pipe},
    {"PipeAsTextOutput", {"-i", "%DIR/a.txt", "-o", "%DIR/p.xyz"}, "p.xyz", Standing::Pipe},
    {"DeviceAsLasOutput", {"-i", "%DIR/a.txt", "-o", "%DIR/d.las"}, "d.las", Standing::DeviceLink},
    {"FolderAsTextOutput", {"-i", "%DIR/a.txt", "-o", "%DIR/f.txt"}, "f.txt", Standing::Folder},
    {"PipeAsOutputOfAPattern", {"-i", "%DIR/a.txt", "-o", "%DIR/*.las"}, "a_exported.las", Standing::Pipe},
    {"PipeAsASummaryOfACache", {"-i", "%DIR/a.txt", "-o", "%DIR/site.cache"}, "site.box", Standing::Pipe},
    {"PipeAsACubeOfACache", {"-i", "%DIR/a.txt", "-o", "%DIR/site.cache"}, "site_0_0_0.cache", Standing::Pipe},
    {"LinkAsTheHeaderCopyOfACache", {"-i", "%DIR/a.txt", "-o", "%DIR/site.cache"}, "site.hdr", Standing::FileLink},
};

class CindrelNotAFile : public ::testing::TestWithParam<NotAFile> {};

TEST_P(CindrelNotAFile, IsRefusedAtOnceByNameAndLeftAsItWas)
{
    const NotAFile& c = GetParam();
    QTemporaryDir dir(scratchTemplate());
    ASSERT_TRUE(dir.isValid());
    const auto expand = [&](const char* text) {
        return QString::fromUtf8(text).replace(QLatin1String("%DIR"), dir.path());
    };
    writeFile(dir.filePath("a.txt"), "1 2 3\n4 5 6\n7 8 9\n");
    const QString standing = dir.filePath(QString::fromUtf8(c.standing));
    switch (c.kind) {
    case Standing::Pipe: VXTEST_MAKE_HOSTILE_OR_SKIP(vxtest::Hostile::Pipe, standing); break;
    case Standing::DeviceLink: VXTEST_MAKE_HOSTILE_OR_SKIP(vxtest::Hostile::DeviceLink, standing); break;
    case Standing::Folder: ASSERT_TRUE(QDir().mkdir(standing)); break;
    case Standing::FileLink:
        writeFile(dir.filePath("kept.bin"), "kept");
        ASSERT_TRUE(QFile::link(dir.filePath("kept.bin"), standing));
        break;
    }
    QStringList args;
    for (const char* a : c.args)
        args << expand(a);

    // A run that waits on the pipe is stopped here and fails.
    const ProgramRun run = runCindrel(args, QString(), {}, 30000);

    EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
    ASSERT_FALSE(run.errLines().isEmpty());
    EXPECT_THAT(run.errLines().first().toStdString(),
                AllOf(HasSubstr("arguments are incorrect: "), HasSubstr(standing.toStdString()),
                      HasSubstr("not a regular file (a pipe, a device or a folder)")));
    EXPECT_EQ(run.errLines().size(), 2) << run.err.toStdString();
    EXPECT_THAT(run.outLines(), IsEmpty());
    QString what;
    switch (c.kind) {
    case Standing::Pipe: EXPECT_TRUE(vxtest::keptAsMade(vxtest::Hostile::Pipe, standing, &what)) << what.toStdString(); break;
    case Standing::DeviceLink:
        EXPECT_TRUE(vxtest::keptAsMade(vxtest::Hostile::DeviceLink, standing, &what)) << what.toStdString();
        break;
    case Standing::Folder: EXPECT_TRUE(QFileInfo(standing).isDir()); break;
    case Standing::FileLink:
        EXPECT_EQ(QFileInfo(standing).symLinkTarget(), dir.filePath("kept.bin"));
        EXPECT_EQ(readFile(dir.filePath("kept.bin")), QByteArray("kept"));
        break;
    }
    // Nothing was written beside it, and the input is as it was.
    QStringList left = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    left.removeAll(QString::fromUtf8(c.standing));
    left.removeAll(QFileInfo(vxtest::nodeFor(standing)).fileName());
    left.removeAll(QStringLiteral("kept.bin"));
    EXPECT_EQ(left, QStringList{"a.txt"});
    EXPECT_EQ(readFile(dir.filePath("a.txt")), QByteArray("1 2 3\n4 5 6\n7 8 9\n"));
}

INSTANTIATE_TEST_SUITE_P(All, CindrelNotAFile, ::testing::ValuesIn(kNotAFiles),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(CindrelText, WritesSevenFieldsPerPointAndKeepsValuesBeyondTheirField)
{
    QTemporaryDir dir(scratchTemplate());
    writeFile(dir.filePath("a.xyz"), "X Y Z\r\n"
                                     "1234567.891234 2.5 -3.25\r\n"
                                     "\r\n"
                                     "1 2 3 4 5\n"
                                     "1,5 2,5 3,5\n"
                                     "1 2 3 70000\n"
                                     "1\t2\t3\t-1\t10\t20\t30\t6\n"
                                     "1 2 3 4 5 6 7 8 9\n"
                                     + QByteArray("5 5 5\n").repeated(200) // the two skipped lines are few of them
                                     + "9 8 7");
    writeLas(dir.filePath("b.las"), {lasPoint(2345.678, 1234.5, 213.25, 17, 2, 1, 2, 3)}, 3, 0.001);

    const ProgramRun run = runCindrel(
        {"-i", dir.filePath("a.xyz"), dir.filePath("b.las"), "-o", dir.filePath("out.txt")});

    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(readFile(dir.filePath("out.txt")), QByteArray("1234567.89123 2.5 -3.25 1 0 0 0 \n"
                                                            "1 2 3 1 0 0 0 \n"
                                                            "1 5 2 1 5 3 5 \n"
                                                            "1 2 3 65535 0 0 0 \n"
                                                            "1 2 3 0 10 20 30 \n"
                                                            "1 2 3 4 5 6 7 \n"
                                                            + QByteArray("5 5 5 1 0 0 0 \n").repeated(200)
                                                            + "9 8 7 1 0 0 0 \n"
                                                            "2345.678 1234.5 213.25 17 1 2 3 \n"));
    EXPECT_THAT(std_lines(run.errLines()),
                Contains(HasSubstr((dir.filePath("a.xyz") + ": 2 intensity value(s) its field cannot hold taken "
                                                            "as the nearest it holds")
                                       .toStdString())));
    EXPECT_EQ(run.outLines(), kUsage);
}

// Columns are read by their count whatever a header line names: one that names x, y or z in
// another column than it is read from refuses the file, naming where each is named and read,
// and nothing is written (exit 3). Names in place, or naming no coordinate, convert.
TEST(CindrelText, HeaderNamingCoordinatesInOtherColumnsIsRefused)
{
    QTemporaryDir dir(scratchTemplate());
    QByteArray survey = "\"Red\",\"Green\",\"X\",\"Y\",\"Blue\",\"Z\"\n";
    for (int i = 0; i < 106; ++i)
        survey += QByteArray::number(10 + i) + ",20," + QByteArray::number(512345.25 + i) + ","
                  + QByteArray::number(5412345.5 - i) + ",30," + QByteArray::number(300.0 + 15.5 * i) + "\n";
    writeFile(dir.filePath("named.txt"), survey);
    for (const char* output : {"out.txt", "out.las", "out.cache"}) {
        SCOPED_TRACE(output);
        const ProgramRun run = runCindrel({"-i", dir.filePath("named.txt"), "-o", dir.filePath(output)});
        EXPECT_EQ(run.exitCode, 3) << run.err.toStdString();
        EXPECT_THAT(std_lines(run.errLines()),
                    Contains("ERROR: " + dir.filePath("named.txt").toStdString()
                             + ": the first line names the columns Red, Green, X, Y, Blue, Z: X is named in column 3 "
                               "but read from column 1, Y is named in column 4 but read from column 2, Z is named in "
                               "column 6 but read from column 3; the columns are read by each line's count of columns (x "
                               "y z, then intensity, red, green, blue, class; 5 columns: x y z; 6: x y z, red, green, "
                               "blue); the file is not converted"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"named.txt"});
    }

    struct Fine {
        const char* header;
        bool warned;
    };
    for (const Fine& c : {Fine{"x y z", false}, Fine{"'X','Y','Z','Intensity'", false},
                          Fine{"Easting Northing Height", true}, Fine{"X Y Height", true}}) {
        SCOPED_TRACE(c.header);
        writeFile(dir.filePath("plain.txt"), QByteArray(c.header) + "\n512345.25 5412345.5 300.75\n");
        const ProgramRun run = runCindrel({"-i", dir.filePath("plain.txt"), "-o", dir.filePath("plain-out.txt")});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(readFile(dir.filePath("plain-out.txt")), QByteArray("512345.25 5412345.5 300.75 1 0 0 0 \n"));
        EXPECT_EQ(run.err.contains("the columns are read by each line's count of columns"), c.warned) << run.err.toStdString();
    }
}

TEST(CindrelText, OneOutputPerInputByPatternWithClassFilterFromProject)
{
    QTemporaryDir dir(scratchTemplate());
    writeLas(dir.filePath("a.las"), {lasPoint(1, 1, 1, 0, 2), lasPoint(2, 2, 2, 0, 5),
                                     lasPoint(3, 3, 3, 0, 6)});
    QDir().mkpath(dir.filePath("in"));
    writeFile(dir.filePath("in/scan.part2.txt"), "4 4 4 1 1 1 1 6\n5 5 5 1 1 1 1 1\n");
    const QString ext = QStringLiteral("_utm");
    writeFile(dir.filePath("CCproject.xml"),
              projectXml({dir.filePath("a.las"), dir.filePath("in/scan.part2.txt")},
                         dir.path() + "/*.xyz", 0, 4326, {2, 6}, &ext));

    const ProgramRun run = runCindrel({"-f ", dir.filePath("CCproject.xml")});

    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(readFile(dir.filePath("a_utm.xyz")), QByteArray("1 1 1 0 0 0 0 \n3 3 3 0 0 0 0 \n"));
    EXPECT_EQ(readFile(dir.filePath("scan.part2_utm.xyz")), QByteArray("4 4 4 1 1 1 1 \n"));
    // The input code is 0: no change of system although an output code is given.
    EXPECT_THAT(run.err.toStdString(), Not(HasSubstr("EPSG")));
}

TEST(CindrelText, MissingInputOfPatternGetsNoOutputAndFailsTheRun)
{
    QTemporaryDir dir(scratchTemplate());
    writeLas(dir.filePath("a.las"), {lasPoint(1, 1, 1)});
    writeLas(dir.filePath("b.las"), {lasPoint(2, 2, 2)});
    const ProgramRun run = runCindrel({"-i", dir.filePath("a.las"), dir.filePath("missing.las"),
                                       dir.filePath("b.las"), "-o", dir.path() + "/*.txt"});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_EQ(readFile(dir.filePath("a_exported.txt")), QByteArray("1 1 1 0 0 0 0 \n"));
    EXPECT_EQ(readFile(dir.filePath("b_exported.txt")), QByteArray("2 2 2 0 0 0 0 \n"));
    EXPECT_FALSE(QFile::exists(dir.filePath("missing_exported.txt")));
    EXPECT_THAT(std_lines(run.errLines()),
                Contains("ERROR: " + dir.filePath("missing.las").toStdString()
                         + ": no such file, or no reader for its suffix"));
}

// A run that fails, or writes no point, replaces nothing: the earlier output of each format
// stays byte for byte, and no temporary is left beside it.
TEST(CindrelFailures, EarlierOutputStaysWhenARunFailsOrWritesNothing)
{
    for (const char* output : {"out.txt", "out.las", "out.cache"}) {
        SCOPED_TRACE(output);
        QTemporaryDir dir(scratchTemplate());
        writeFile(dir.filePath("a.txt"), "1 2 3 4 5 6 7 2\n4 5 6 4 5 6 7 2\n");
        writeFile(dir.filePath("b.txt"), "7 8 9 4 5 6 7 2\n");
        ProgramRun run = runCindrel({"-i", dir.filePath("a.txt"), "-o", dir.filePath(output)});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const auto snapshot = [&] {
            QMap<QString, QByteArray> files;
            for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
                files.insert(name, readFile(dir.filePath(name)));
            return files;
        };
        const QMap<QString, QByteArray> before = snapshot();

        // An input missing (the first or the second), then a filter that keeps no point.
        run = runCindrel({"-i", dir.filePath("b.txt"), dir.filePath("missing.txt"), "-o", dir.filePath(output)});
        EXPECT_EQ(run.exitCode, 3);
        EXPECT_EQ(snapshot(), before);
        run = runCindrel({"-i", dir.filePath("missing.txt"), dir.filePath("b.txt"), "-o", dir.filePath(output)});
        EXPECT_EQ(run.exitCode, 3);
        EXPECT_EQ(snapshot(), before);
        if (QByteArray(output) != "out.cache") { // the cache keeps every class
            writeFile(dir.filePath("p.xml"), projectXml({dir.filePath("b.txt")}, dir.filePath(output), 0, 0, {6}));
            run = runCindrel({"-f ", dir.filePath("p.xml")});
            EXPECT_EQ(run.exitCode, 3);
            EXPECT_THAT(run.err.toStdString(), HasSubstr("no point was written"));
            QFile::remove(dir.filePath("p.xml"));
            EXPECT_EQ(snapshot(), before);
        }
        // An input of no point line.
        writeFile(dir.filePath("e.txt"), "x y z\n");
        run = runCindrel({"-i", dir.filePath("e.txt"), "-o", dir.filePath(output)});
        EXPECT_EQ(run.exitCode, 3);
        QFile::remove(dir.filePath("e.txt"));
        EXPECT_EQ(snapshot(), before);
    }
}

// Under a file-size limit (ulimit -f) every output fails as a full disk does: the converter
// names the file and the reason and exits with its failure code, never killed by SIGXFSZ;
// the earlier output stays.
TEST(CindrelFailures, AFileSizeLimitIsReportedWithTheFileAndKeepsTheEarlierOutput)
{
    QByteArray lines;
    for (int i = 0; i < 400; ++i)
        lines += QByteArray::number(1000 + i) + " " + QByteArray::number(2000 + i % 17) + " 100.25 40 5 6 7 2\n";
    for (const char* output : {"out.txt", "out.las", "out.cache"}) {
        SCOPED_TRACE(output);
        QTemporaryDir dir(scratchTemplate());
        writeFile(dir.filePath("a.txt"), lines);
        writeFile(dir.filePath(output), "earlier");
        QProcess process;
        process.start(QStringLiteral("prlimit"), {QStringLiteral("--fsize=4096"), QStringLiteral("--"),
                                                   QStringLiteral(CINDREL_PROGRAM), QStringLiteral("-i"),
                                                   dir.filePath("a.txt"), QStringLiteral("-o"), dir.filePath(output)});
        if (!process.waitForStarted(30000))
            GTEST_SKIP() << "prlimit cannot be run here";
        ASSERT_TRUE(process.waitForFinished(60000));
        const std::string err = process.readAllStandardError().toStdString();
        ASSERT_EQ(process.exitStatus(), QProcess::NormalExit) << "ended by a signal: " << err;
        EXPECT_NE(process.exitCode(), 0) << err;
        EXPECT_THAT(err, AllOf(HasSubstr(QFileInfo(output).completeBaseName().toStdString()),
                               HasSubstr(std::strerror(EFBIG))));
        EXPECT_EQ(readFile(dir.filePath(output)), "earlier");
    }
}

// Hyphens are common in file names: only a whole argument, or its start, is an option.
TEST(CindrelArguments, HyphensInsidePathsAreNoOptions)
{
    QTemporaryDir dir(scratchTemplate());
    QDir(dir.path()).mkpath("2024-oct");
    writeLas(dir.filePath("in.las"), {lasPoint(1, 1, 1)});
    writeLas(dir.filePath("tile-overlap.las"), {lasPoint(2, 2, 2)});
    writeLas(dir.filePath("2024-oct/a.las"), {lasPoint(3, 3, 3)});
    ProgramRun run = runCindrel({"-i", dir.filePath("in.las"), dir.filePath("tile-overlap.las"), "-o",
                                 dir.filePath("out.txt")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(readFile(dir.filePath("out.txt")), QByteArray("1 1 1 0 0 0 0 \n2 2 2 0 0 0 0 \n"));
    run = runCindrel({"-i", dir.filePath("2024-oct/a.las"), "-o", dir.filePath("b-old.txt")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(readFile(dir.filePath("b-old.txt")), QByteArray("3 3 3 0 0 0 0 \n"));
}

// A text's decimals are its step, as a LAS input's scale is: millimetres stay millimetres,
// with the offset a whole thousand just below the minimum (beyond +-21,474,836 none would do).
TEST(CindrelLas, KeepsTheTextsOwnStepWithOffsetNearTheMinimum)
{
    QTemporaryDir dir(scratchTemplate());
    writeFile(dir.filePath("a.txt"), "30000000.256 -25000000.004 -0.019 7 100 200 300 2\n"
                                     "30000100.5 -24999900.126 12.346 8 0 0 0 3\n");
    ProgramRun run = runCindrel({"-i", dir.filePath("a.txt"), "-o", dir.filePath("out.las")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.outLines().mid(kUsage.size()), QStringList({"max:30000100.500 -24999900.126 12.346 ",
                                                  "min:30000000.256 -25000000.004 -0.019 ",
                                                  "writing header completed"}));
    EXPECT_THAT(run.err.toStdString(), Not(HasSubstr("changed")));

    LasReader reader(QFile::encodeName(dir.filePath("out.las")).toStdString());
    const LasHeader& h = reader.header();
    EXPECT_EQ(h.pointFormat(), 3);
    EXPECT_EQ(reader.pointCount(), 2u);
    EXPECT_DOUBLE_EQ(h.scaleX, 0.001);
    EXPECT_DOUBLE_EQ(h.scaleY, 0.001);
    EXPECT_DOUBLE_EQ(h.scaleZ, 0.001);
    EXPECT_DOUBLE_EQ(h.offsetX, 30000000.0);
    EXPECT_DOUBLE_EQ(h.offsetY, -25001000.0);
    EXPECT_DOUBLE_EQ(h.offsetZ, -1000.0);
    LasPoint p;
    ASSERT_TRUE(reader.readNextPoint(p));
    EXPECT_EQ(p.rawX, 256);
    EXPECT_EQ(p.rawY, 999996);
    EXPECT_EQ(p.rawZ, 999981);
    EXPECT_EQ(p.intensity, 7);
    EXPECT_EQ(p.classification, 2);
    EXPECT_EQ(p.red, 100);
    EXPECT_EQ(p.blue, 300);
    ASSERT_TRUE(reader.readNextPoint(p));
    EXPECT_NEAR(p.x, 30000100.5, 1e-9);
    EXPECT_NEAR(p.y, -24999900.126, 1e-9);
    EXPECT_NEAR(p.z, 12.346, 1e-9);

    // Whole metres are stored at the centimetre all the same; a step finer than the span
    // allows is said with the largest move (a 32-bit record holds 2^32 steps).
    writeFile(dir.filePath("b.txt"), "500000 5800000 100\n500100 5800100 101\n");
    ASSERT_EQ(runCindrel({"-i", dir.filePath("b.txt"), "-o", dir.filePath("b.las")}).exitCode, 0);
    EXPECT_DOUBLE_EQ(LasReader(QFile::encodeName(dir.filePath("b.las")).toStdString()).header().scaleX, 0.01);
    writeFile(dir.filePath("c.txt"), "500000.0000001 5800000 100\n501000.0000007 5800000 100\n");
    run = runCindrel({"-i", dir.filePath("c.txt"), "-o", dir.filePath("c.las")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_DOUBLE_EQ(LasReader(QFile::encodeName(dir.filePath("c.las")).toStdString()).header().scaleX, 1e-6);
    EXPECT_THAT(run.err.toStdString(),
                HasSubstr(QStringLiteral("WARNING: %1: values are changed as the output holds them: the LAS record's "
                                         "32-bit coordinates cannot hold the span of the points at their own steps: "
                                         "they are stored x at steps of 1e-06 where the inputs hold steps of 1e-07 "
                                         "(a point moves by up to 3e-07)")
                              .arg(dir.filePath("c.las"))
                              .toStdString()));
}

namespace {

// A survey of `records` points over terrain at 300-2000 m, ground (2) first and buildings (6)
// after `ground`, whose header counts only `counted` of them: written whole by our writer
// (LAS 1.2 format 3, or 1.4 format 6 with an EVLR after the points, plain or compressed by the
// name), then its count field lowered, as a damaged or hand-edited header leaves it.
void writeSurveyCountingFewer(const QString& path, int versionMinor, int records, int ground, std::uint64_t counted)
{
    std::vector<LasPoint> points;
    for (int i = 0; i < records; ++i)
        points.push_back(lasPoint(512000.0 + (i % 200) * 0.5, 5412000.0 + (i / 200) * 0.5,
                                  300.0 + 1700.0 * ((i * 37) % 1000) / 1000.0, 100 + i % 50, i < ground ? 2 : 6));
    LasScaling scaling;
    scaling.scale[0] = scaling.scale[1] = scaling.scale[2] = 0.01;
    const int format = versionMinor >= 4 ? 6 : 3;
    std::vector<LasVlr> evlrs;
    if (versionMinor >= 4)
        evlrs.push_back(LasVlr::make("surveyor", 7, "site notes", std::vector<std::uint8_t>(400, 'n')));
    {
        LasWriter writer(QFile::encodeName(path).toStdString(), LasWriter::newHeader(versionMinor, format, scaling), {},
                         std::move(evlrs));
        writer.writePoints(points.data(), points.size());
        writer.close();
    }
    QByteArray bytes = readFile(path);
    if (versionMinor >= 4) {
        std::memcpy(bytes.data() + 247, &counted, 8);
    } else {
        const std::uint32_t legacy = std::uint32_t(counted);
        std::memcpy(bytes.data() + 107, &legacy, 4);
    }
    writeFile(path, bytes);
}

} // namespace

// A LAS or LAZ file holding more records than its header counts is converted as its header
// says, and that is said once, naming both counts, whatever the output (exit 0). The extremes
// printed are those of the counted points, and nothing else is said of them: also where the
// counted points end inside a compressed chunk past the first block a reader takes.
TEST(CindrelLas, RecordsPastTheHeadersCountAreNamedOnceAndNotRead)
{
    struct Case {
        const char* input;
        int versionMinor;
        int records;
        int counted;
    };
    for (const Case& c : {Case{"survey12.las", 2, 3801, 2000}, Case{"survey14.las", 4, 3801, 2000},
                          Case{"survey14.laz", 4, 3801, 2000}, Case{"long14.laz", 4, 30000, 10000},
                          Case{"long12.las", 2, 30000, 10000}}) {
        QTemporaryDir dir(scratchTemplate());
        const QString input = dir.filePath(c.input);
        writeSurveyCountingFewer(input, c.versionMinor, c.records, c.counted, std::uint64_t(c.counted));
        // The counted points' extremes, as the fixture places them.
        const int last = c.counted - 1;
        const QString max = QStringLiteral("max:%1 %2 %3 ")
                                .arg(512000.0 + 199 * 0.5, 0, 'f', 2)
                                .arg(5412000.0 + (last / 200) * 0.5, 0, 'f', 2)
                                .arg(300.0 + 1700.0 * 999 / 1000.0, 0, 'f', 2);
        for (const char* output : {"out.las", "out.txt", "out.cache"}) {
            SCOPED_TRACE(std::string(c.input) + " to " + output);
            const ProgramRun run = runCindrel({"-i", input, "-o", dir.filePath(output)});
            ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
            const std::string said = "WARNING: " + input.toStdString() + ": the header counts "
                                     + std::to_string(c.counted) + " points, the file holds "
                                     + std::to_string(c.records) + " point records; the "
                                     + std::to_string(c.records - c.counted) + " after the counted ones are not read";
            EXPECT_EQ(run.errLines().count(QString::fromStdString(said)), 1) << run.err.toStdString();
            EXPECT_FALSE(run.err.contains("header says")) << "the points read are the counted ones\n"
                                                          << run.err.toStdString();
            if (QByteArray(output) == "out.las") {
                LasReader written(QFile::encodeName(dir.filePath(output)).toStdString());
                EXPECT_EQ(written.pointCount(), std::uint64_t(c.counted));
                EXPECT_EQ(written.scanStatistics().pointCount, std::uint64_t(c.counted));
                for (LasPoint p; written.readNextPoint(p);)
                    ASSERT_EQ(p.classification, 2) << "only the counted records, the file's first, are read";
                EXPECT_EQ(run.outLines().filter(QStringLiteral("max:")), QStringList({max}));
            } else if (QByteArray(output) == "out.txt") {
                EXPECT_EQ(readFile(dir.filePath(output)).count('\n'), c.counted);
            } else {
                EXPECT_EQ(CacheBoxFile::read(dir.filePath("out.box"))->pointsCount, c.counted);
            }
        }
    }
}

TEST(CindrelLas, MergesInputsAndFiltersClasses)
{
    QTemporaryDir dir(scratchTemplate());
    std::vector<LasPoint> ten, twenty;
    for (int i = 0; i < 10; ++i)
        ten.push_back(lasPoint(-100 - i, -200 - i, -5, i, i % 2 ? 2 : 1));
    for (int i = 0; i < 20; ++i)
        twenty.push_back(lasPoint(-300 - i, -400 - i, -6, i, 2));
    writeLas(dir.filePath("a.las"), ten);
    writeLas(dir.filePath("b.las"), twenty);

    ProgramRun run = runCindrel(
        {"-i", dir.filePath("a.las"), dir.filePath("b.las"), "-o", dir.filePath("all.las")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(LasReader(QFile::encodeName(dir.filePath("all.las")).toStdString()).pointCount(), 30u);
    // All coordinates negative: the maxima are below zero.
    EXPECT_EQ(run.outLines().value(kUsage.size()), QStringLiteral("max:-100.00 -200.00 -5.00 "));

    writeFile(dir.filePath("p.xml"), projectXml({dir.filePath("a.las"), dir.filePath("b.las")},
                                                dir.filePath("two.las"), 0, 0, {2}));
    run = runCindrel({"-f ", dir.filePath("p.xml")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    LasReader reader(QFile::encodeName(dir.filePath("two.las")).toStdString());
    EXPECT_EQ(reader.pointCount(), 25u);
    LasPoint p;
    while (reader.readNextPoint(p))
        EXPECT_EQ(p.classification, 2);

    // One output per input, each with the extremes of its own input.
    run = runCindrel({"-i", dir.filePath("a.las"), dir.filePath("b.las"), "-o", dir.path() + "/*.las"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(LasReader(QFile::encodeName(dir.filePath("a_exported.las")).toStdString()).pointCount(), 10u);
    EXPECT_EQ(LasReader(QFile::encodeName(dir.filePath("b_exported.las")).toStdString()).pointCount(), 20u);
    EXPECT_EQ(run.outLines().mid(kUsage.size()), QStringList({"max:-100.00 -200.00 -5.00 ", "min:-109.00 -209.00 -5.00 ",
                                                  "writing header completed", "max:-300.00 -400.00 -6.00 ",
                                                  "min:-319.00 -419.00 -6.00 ", "writing header completed"}));
}

// Headers with zero or wrong bounds are common: the output's offset and scale, and the
// extremes printed, come from the points themselves, and the disagreement is said.
TEST(CindrelLas, HeaderBoundsThatAreWrongDoNotDecideTheOutput)
{
    QTemporaryDir dir(scratchTemplate());
    writeLas(dir.filePath("zero.las"), {lasPoint(25000000.5, 5600000.5, 100), lasPoint(25000010.5, 5600020.5, 110)},
             3, 0.1);
    {
        QFile f(dir.filePath("zero.las"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(179); // max x, min x, max y, min y, max z, min z
        f.write(QByteArray(48, '\0'));
    }
    for (const char* output : {"out.las", "out.cache"}) {
        SCOPED_TRACE(output);
        const ProgramRun run = runCindrel({"-i", dir.filePath("zero.las"), "-o", dir.filePath(output)});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_THAT(run.err.toStdString(), HasSubstr("the points' own values are used"));
        if (QByteArray(output) == "out.las") {
            EXPECT_EQ(run.outLines().mid(kUsage.size(), 2), QStringList({"max:25000010.50 5600020.50 110.00 ",
                                                                           "min:25000000.50 5600000.50 100.00 "}));
            LasReader reader(QFile::encodeName(dir.filePath(output)).toStdString());
            ASSERT_EQ(reader.pointCount(), 2u);
            LasPoint p;
            ASSERT_TRUE(reader.readNextPoint(p));
            EXPECT_NEAR(p.x, 25000000.5, 1e-6);
            EXPECT_NEAR(p.y, 5600000.5, 1e-6);
        } else {
            const auto box = CacheBoxFile::read(dir.filePath("out.box"));
            ASSERT_TRUE(box);
            EXPECT_DOUBLE_EQ(box->bbox.m_XMax, 25000010.5);
            EXPECT_DOUBLE_EQ(box->bbox.m_YMin, 5600000.5);
            EXPECT_DOUBLE_EQ(box->cubeSize, 20.0);
        }
    }
}

TEST(CindrelEpsg, ConvertsProjectedToGeographicAndStoresDegreesFinely)
{
    QTemporaryDir dir(scratchTemplate());
    // UTM zone 33 north: easting 500000 on the equator is longitude 15, latitude 0.
    writeFile(dir.filePath("utm.txt"), "500000 0 10 5\n500000 1000000 20 6\n");
    writeFile(dir.filePath("p.xml"), projectXml({dir.filePath("utm.txt")}, dir.filePath("geo.txt"),
                                                32633, 4326));
    ProgramRun run = runCindrel({"-f ", dir.filePath("p.xml")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList lines = QString::fromLatin1(readFile(dir.filePath("geo.txt"))).split('\n');
    ASSERT_GE(lines.size(), 2);
    const QStringList first = lines[0].split(' ');
    EXPECT_NEAR(first[0].toDouble(), 15.0, 1e-9);
    EXPECT_NEAR(first[1].toDouble(), 0.0, 1e-9);
    EXPECT_EQ(first[2], "10");
    const QStringList second = lines[1].split(' ');
    EXPECT_NEAR(second[0].toDouble(), 15.0, 1e-9);
    EXPECT_NEAR(second[1].toDouble(), 9.0, 0.1);

    writeFile(dir.filePath("p.xml"), projectXml({dir.filePath("utm.txt")}, dir.filePath("geo.las"),
                                                32633, 4326));
    run = runCindrel({"-f ", dir.filePath("p.xml")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // The extremes as finely as the output stores them: degrees to 1e-7, heights to 0.01.
    const QStringList extremes = run.outLines().mid(kUsage.size(), 2);
    ASSERT_EQ(extremes.size(), 2) << run.out.toStdString();
    EXPECT_TRUE(QRegularExpression("^max:15\\.0000000 9\\.\\d{7} 20\\.00 $").match(extremes[0]).hasMatch())
        << extremes[0].toStdString();
    EXPECT_TRUE(QRegularExpression("^min:1[45]\\.\\d{7} -?0\\.0000000 10\\.00 $").match(extremes[1]).hasMatch())
        << extremes[1].toStdString();
    LasReader reader(QFile::encodeName(dir.filePath("geo.las")).toStdString());
    EXPECT_DOUBLE_EQ(reader.header().scaleX, 1e-7);
    EXPECT_DOUBLE_EQ(reader.header().scaleY, 1e-7);
    EXPECT_DOUBLE_EQ(reader.header().scaleZ, 0.01);
    LasPoint p;
    ASSERT_TRUE(reader.readNextPoint(p));
    EXPECT_NEAR(p.x, 15.0, 1e-7);
    EXPECT_NEAR(p.y, 0.0, 1e-7);
    ASSERT_TRUE(reader.readNextPoint(p));
    EXPECT_NEAR(p.y, second[1].toDouble(), 1e-7);

    // And back: the same points within a millimetre.
    writeFile(dir.filePath("p.xml"), projectXml({dir.filePath("geo.las")}, dir.filePath("back.txt"),
                                                4326, 32633));
    run = runCindrel({"-f ", dir.filePath("p.xml")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList back = QString::fromLatin1(readFile(dir.filePath("back.txt"))).split('\n');
    EXPECT_NEAR(back[1].split(' ')[0].toDouble(), 500000.0, 1e-2);
    EXPECT_NEAR(back[1].split(' ')[1].toDouble(), 1000000.0, 1e-2);
}

// The coordinate library and the forty libraries it links cost a start more than a small
// conversion takes: the program loads them only for a change of system. The loader's own
// report (LD_DEBUG) says what was loaded.
TEST(CindrelEpsg, CoordinateLibraryIsLoadedOnlyForAChangeOfSystem)
{
    QTemporaryDir dir(scratchTemplate());
    writeFile(dir.filePath("utm.txt"), "500000 0 10 5\n500000 1000000 20 6\n");
    ProgramRun run = runCindrel({"-i", dir.filePath("utm.txt"), "-o", dir.filePath("same.las")}, QString(),
                                {"LD_DEBUG=files"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_THAT(run.err.toStdString(), HasSubstr("libQt6Core")); // the report is there
    EXPECT_THAT(run.err.toStdString(), Not(HasSubstr("libproj")));

    writeFile(dir.filePath("p.xml"), projectXml({dir.filePath("utm.txt")}, dir.filePath("geo.txt"), 32633, 4326));
    run = runCindrel({"-f ", dir.filePath("p.xml")}, QString(), {"LD_DEBUG=files"});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_THAT(run.err.toStdString(), HasSubstr("libproj"));
    EXPECT_NEAR(QString::fromLatin1(readFile(dir.filePath("geo.txt"))).section(' ', 0, 0).toDouble(), 15.0, 1e-9);
}

// One point of three is no stray: the output that would leave it out is not written.
TEST(CindrelEpsg, MoreThanAFewPointsThatCannotBeConvertedFailTheOutput)
{
    QTemporaryDir dir(scratchTemplate());
    writeFile(dir.filePath("geo.txt"), "15 0 1\n15 95 2\n16 1 3\n"); // latitude 95 does not exist
    for (const char* output : {"utm.txt", "utm.las"}) {
        SCOPED_TRACE(output);
        writeFile(dir.filePath(output), "earlier");
        writeFile(dir.filePath("p.xml"), projectXml({dir.filePath("geo.txt")}, dir.filePath(output), 4326, 32633));
        const ProgramRun run = runCindrel({"-f ", dir.filePath("p.xml")});
        EXPECT_EQ(run.exitCode, 3);
        EXPECT_THAT(run.err.toStdString(),
                    HasSubstr(dir.filePath(output).toStdString()
                              + ": not written: 1 of 3 point(s) would be left out, more than the few an output may "
                                "leave out (10 at most, and at most 1 in 100): 1 point(s) could not be converted "
                                "into EPSG 32633 (the first at 15 95 2); an earlier file of this name is kept"));
        EXPECT_EQ(readFile(dir.filePath(output)), "earlier");
    }
}

// The real files of the shared test data, converted to text, against the values SOURCES.md
// lists.
TEST(CindrelRealFiles, ConvertToTextWithTheListedValues)
{
    VX_REQUIRE_SHARED_DATA();
    QTemporaryDir dir(scratchTemplate());
    const QString withColor = QString::fromStdString(vxtest::sharedFile("las/pdal-1.2-with-color.las").string());
    ProgramRun run = runCindrel({"-i", withColor, "-o", dir.filePath("c.txt")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QStringList lines = QString::fromLatin1(readFile(dir.filePath("c.txt"))).split('\n');
    ASSERT_EQ(lines.size(), 1066); // 1065 lines and the empty rest after the last line end
    const auto xyz = [](const QString& line) { return line.section(' ', 0, 2); };
    EXPECT_EQ(xyz(lines[0]), "637012.24 849028.31 431.66");
    EXPECT_EQ(xyz(lines[1]), "636896.33 849087.7 446.39");
    EXPECT_EQ(xyz(lines[2]), "636784.74 849106.66 426.71");
    EXPECT_EQ(xyz(lines[100]), "636661.06 849854.13 424.9");
    EXPECT_EQ(xyz(lines[101]), "636568.18 850179.49 441.8");
    EXPECT_EQ(xyz(lines[102]), "636554.63 850040.03 499.11");

    const QString simple = QString::fromStdString(vxtest::sharedFile("las/laspy-simple.las").string());
    run = runCindrel({"-i", simple, "-o", dir.filePath("s.txt")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    lines = QString::fromLatin1(readFile(dir.filePath("s.txt"))).split('\n');
    EXPECT_EQ(lines[0].section(' ', 0, 3), "637012.24 849028.31 431.66 143");

    // A CSV with an "X,Y,Z" header line: the header is skipped, the ten points are kept.
    const QString csv = QString::fromStdString(vxtest::sharedFile("las/pdal-utm17_1.txt").string());
    const QString las = QString::fromStdString(vxtest::sharedFile("las/pdal-utm17.las").string());
    run = runCindrel({"-i", csv, "-o", dir.filePath("csv.txt")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_THAT(run.err.toStdString(), Not(HasSubstr("skipped")));
    run = runCindrel({"-i", las, "-o", dir.filePath("las.txt")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QStringList fromCsv = QString::fromLatin1(readFile(dir.filePath("csv.txt"))).split('\n');
    const QStringList fromLas = QString::fromLatin1(readFile(dir.filePath("las.txt"))).split('\n');
    ASSERT_EQ(fromCsv.size(), 11);
    ASSERT_EQ(fromLas.size(), 11);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(xyz(fromCsv[i]), xyz(fromLas[i])) << i;
}

TEST(CindrelRealFiles, CompressedInputAndOutput)
{
    VX_REQUIRE_SHARED_DATA();
    QTemporaryDir dir(scratchTemplate());
    const QString las = QString::fromStdString(vxtest::sharedFile("las/laspy-simple.las").string());
    const QString laz = QString::fromStdString(vxtest::sharedFile("las/laspy-simple.laz").string());
    ProgramRun run = runCindrel({"-i", laz, "-o", dir.filePath("from-laz.txt")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    run = runCindrel({"-i", las, "-o", dir.filePath("from-las.txt")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(readFile(dir.filePath("from-laz.txt")), readFile(dir.filePath("from-las.txt")));

    // LAS to LAZ and back to text: the same lines.
    run = runCindrel({"-i", las, "-o", dir.filePath("c.laz")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    LasReader compressed(QFile::encodeName(dir.filePath("c.laz")).toStdString());
    EXPECT_TRUE(compressed.isCompressed());
    EXPECT_EQ(compressed.pointCount(), 1065u);
    run = runCindrel({"-i", dir.filePath("c.laz"), "-o", dir.filePath("c.txt")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(readFile(dir.filePath("c.txt")), readFile(dir.filePath("from-las.txt")));
}

namespace {

// The WKT our context builds from `text`, which an output carries in place of the input's.
std::string builtWkt(const std::string& text)
{
    return CrsDefinition::Judge(QStringLiteral("input")).system(QString::fromStdString(text)).definition.toStdString();
}

void expectSameSystem(const LasCrs& out, const LasCrs& in)
{
    EXPECT_EQ(out.wkt, in.wkt.empty() ? std::string() : builtWkt(in.wkt));
    ASSERT_EQ(out.geoKeys.size(), in.geoKeys.size());
    for (std::size_t k = 0; k < in.geoKeys.size(); ++k) {
        EXPECT_EQ(out.geoKeys[k].id, in.geoKeys[k].id);
        EXPECT_EQ(out.geoKeys[k].valueOffset, in.geoKeys[k].valueOffset);
    }
    EXPECT_EQ(out.geoDoubles, in.geoDoubles);
    EXPECT_EQ(out.geoAscii, in.geoAscii);
    EXPECT_EQ(out.epsgCode(), in.epsgCode());
}

LasCrs systemOf(const QString& path)
{
    return LasReader(QFile::encodeName(path).toStdString()).crs();
}

} // namespace

TEST(CindrelRealFiles, OutputsDeclareTheInputsCoordinateSystem)
{
    VX_REQUIRE_SHARED_DATA();
    QTemporaryDir dir(scratchTemplate());
    // GeoTIFF keys of a projected system; keys with double and text parameters; the WKT that
    // libLAS wrote under its own user; the WKT of a LAS 1.4 file.
    for (const char* source : {"las/pdal-utm17.las", "las/pdal-4_6_crop.las", "las/pdal-autzen-point-format-3.las"}) {
        const QString in = QString::fromStdString(vxtest::sharedFile(source).string());
        const LasCrs declared = systemOf(in);
        ASSERT_FALSE(declared.empty()) << source;
        for (const char* output : {"out.las", "out.laz"}) {
            SCOPED_TRACE(std::string(source) + " -> " + output);
            const ProgramRun run = runCindrel({"-i", in, "-o", dir.filePath(output)});
            ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
            expectSameSystem(systemOf(dir.filePath(output)), declared);
        }
    }
    const QString utm = QString::fromStdString(vxtest::sharedFile("las/pdal-utm17.las").string());

    // Two tiles of one survey, and a text file that declares nothing: the system is kept.
    LasPoint first;
    ASSERT_TRUE(LasReader(QFile::encodeName(utm).toStdString()).readNextPoint(first));
    writeFile(dir.filePath("extra.txt"), QByteArray::number(first.x, 'f', 2) + ' ' + QByteArray::number(first.y, 'f', 2)
                                             + ' ' + QByteArray::number(first.z, 'f', 2) + '\n');
    ProgramRun run = runCindrel({"-i", utm, utm, dir.filePath("extra.txt"), "-o", dir.filePath("merged.las")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(systemOf(dir.filePath("merged.las")).epsgCode(), 32617);

    // Inputs in different systems: said, and the output claims none.
    const QString geo = QString::fromStdString(vxtest::sharedFile("las/pdal-epsg_4326.las").string());
    run = runCindrel({"-i", utm, geo, "-o", dir.filePath("mixed.las")});
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_THAT(run.err.toStdString(), HasSubstr("the inputs declare different coordinate systems"));
    EXPECT_TRUE(systemOf(dir.filePath("mixed.las")).empty());
}

namespace {

// What libgeotiff, the GeoTIFF key reader of PDAL and libLAS, makes of a LAS file's key
// records: the model type, the projected or geographic system's EPSG code and the vertical
// system's; all 0 when the file has no key directory.
struct GeoTiffReading {
    int model = 0;
    int projected = 0;
    int geographic = 0;
    int vertical = 0;
};

GeoTiffReading readWithLibgeotiff(const QString& path)
{
    const LasReader reader(QFile::encodeName(path).toStdString());
    ST_TIFF* tags = ST_Create();
    bool directory = false;
    for (const LasVlr& v : reader.vlrs()) {
        if (v.userIdText() != LasRecordIds::kProjectionUser)
            continue;
        std::vector<std::uint8_t> data = v.data;
        if (v.recordId == LasRecordIds::kGeoKeyDirectory) {
            ST_SetKey(tags, LasRecordIds::kGeoKeyDirectory, int(data.size() / 2), STT_SHORT, data.data());
            directory = true;
        } else if (v.recordId == LasRecordIds::kGeoDoubleParams) {
            ST_SetKey(tags, LasRecordIds::kGeoDoubleParams, int(data.size() / 8), STT_DOUBLE, data.data());
        } else if (v.recordId == LasRecordIds::kGeoAsciiParams) {
            ST_SetKey(tags, LasRecordIds::kGeoAsciiParams, int(data.size()), STT_ASCII, data.data());
        }
    }
    GeoTiffReading reading;
    if (directory) {
        GTIF* gtif = GTIFNewSimpleTags(tags);
        EXPECT_NE(gtif, nullptr) << path.toStdString();
        GTIFDefn definition;
        if (gtif && GTIFGetDefn(gtif, &definition)) {
            reading.model = definition.Model;
            reading.projected = definition.PCS == KvUserDefined ? 0 : definition.PCS;
            reading.geographic = definition.GCS == KvUserDefined ? 0 : definition.GCS;
        }
        unsigned short vertical = 0;
        if (gtif && GTIFKeyGet(gtif, VerticalCSTypeGeoKey, &vertical, 0, 1) == 1)
            reading.vertical = vertical;
        if (gtif)
            GTIFFree(gtif);
    }
    ST_Destroy(tags);
    return reading;
}

LasVlr wktRecord(const char* wkt)
{
    const std::string text(wkt);
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    if (!text.empty()) // an empty text is a record of 0 bytes
        bytes.push_back(0);
    return LasVlr::make(LasRecordIds::kProjectionUser, LasRecordIds::kOgcWkt, "OGC WKT", std::move(bytes));
}

struct WktSystem {
    const char* name;
    const char* wkt;
    bool geographic;
    int projected, geographicCode, vertical; // what the output's keys say; 0: no keys
};

const WktSystem kWktSystems[] = {
    {"CompoundWithHeights",
     R"(COMPD_CS["ETRF2000-PL / CS92 + EVRF2007-PL height",PROJCS["ETRF2000-PL / CS92",GEOGCS["ETRF2000-PL",DATUM["ETRF2000_Poland",SPHEROID["GRS 1980",6378137,298.257222101,AUTHORITY["EPSG","7019"]],AUTHORITY["EPSG","1305"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],AUTHORITY["EPSG","9702"]],PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",19],PARAMETER["scale_factor",0.9993],PARAMETER["false_easting",500000],PARAMETER["false_northing",-5300000],UNIT["metre",1,AUTHORITY["EPSG","9001"]],AUTHORITY["EPSG","2180"]],VERT_CS["EVRF2007-PL height",VERT_DATUM["European Vertical Reference Frame 2007 Poland",2005,AUTHORITY["EPSG","1297"]],UNIT["metre",1,AUTHORITY["EPSG","9001"]],AXIS["Gravity-related height",UP],AUTHORITY["EPSG","9651"]]])",
     false, 2180, 0, 9651},
    // No identifier anywhere: the registry's system of that definition and name.
    {"ProjectedWithoutIdentifiers",
     R"(PROJCS["WGS 84 / UTM zone 33N",GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",15],PARAMETER["scale_factor",0.9996],PARAMETER["false_easting",500000],PARAMETER["false_northing",0],UNIT["metre",1],AXIS["Easting",EAST],AXIS["Northing",NORTH]])",
     false, 32633, 0, 0},
    // The ESRI form, which names no identifier and its datum otherwise: the registry's system.
    {"EsriWithoutIdentifiers",
     R"(PROJCS["ETRS_1989_Poland_CS92",GEOGCS["ETRF2000-PL",DATUM["D_ETRF2000_Poland",SPHEROID["GRS_1980",6378137.0,298.257222101]],PRIMEM["Greenwich",0.0],UNIT["Degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],PARAMETER["False_Easting",500000.0],PARAMETER["False_Northing",-5300000.0],PARAMETER["Central_Meridian",19.0],PARAMETER["Scale_Factor",0.9993],PARAMETER["Latitude_Of_Origin",0.0],UNIT["Meter",1.0]])",
     false, 2180, 0, 0},
    {"Geographic",
     R"(GEOGCS["ETRS89",DATUM["European_Terrestrial_Reference_System_1989",SPHEROID["GRS 1980",6378137,298.257222101,AUTHORITY["EPSG","7019"]],AUTHORITY["EPSG","6258"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],AUTHORITY["EPSG","4258"]])",
     true, 0, 4258, 0},
    // A system of the surveyor's own: no code for keys, said; the WKT stays.
    {"WithoutEpsgCode",
     R"(PROJCS["site grid",GEOGCS["unknown",DATUM["Unknown based on GRS80 ellipsoid",SPHEROID["GRS 1980",6378137,298.257222101]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",17.3],PARAMETER["scale_factor",0.9993],PARAMETER["false_easting",500000],PARAMETER["false_northing",-5300000],UNIT["metre",1],AXIS["Easting",EAST],AXIS["Northing",NORTH]])",
     false, 0, 0, 0},
};

class CindrelWktInput : public ::testing::TestWithParam<WktSystem> {};

} // namespace

// A LAS 1.2 reader finds a system only in GeoTIFF keys: a system declared in WKT alone (as
// LAS 1.4 files do) is named in keys too, as libgeotiff reads them.
TEST_P(CindrelWktInput, OutputNamesTheSystemInGeoTiffKeys)
{
    const WktSystem& c = GetParam();
    QTemporaryDir dir(scratchTemplate());
    const QString in = dir.filePath(QString::fromUtf8("wkt-ścieżka.las"));
    std::vector<LasPoint> points;
    if (c.geographic)
        points = {lasPoint(19.93, 50.06, 219.5), lasPoint(19.95, 50.07, 1984.25)};
    else
        points = {lasPoint(566000.25, 244000.5, 312.75), lasPoint(566100.5, 244100.25, 1788.5)};
    writeLas(in, points, 3, c.geographic ? 1e-6 : 0.01, {wktRecord(c.wkt)});

    for (const char* output : {"out.las", "out.laz"}) {
        SCOPED_TRACE(output);
        const ProgramRun run = runCindrel({"-i", in, "-o", dir.filePath(output)});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const LasCrs crs = systemOf(dir.filePath(output));
        EXPECT_EQ(crs.wkt, builtWkt(c.wkt)) << "the WKT our context built of it";
        const GeoTiffReading keys = readWithLibgeotiff(dir.filePath(output));
        EXPECT_EQ(keys.projected, c.projected);
        if (c.projected == 0) {
            EXPECT_EQ(keys.geographic, c.geographicCode);
        }
        EXPECT_EQ(keys.vertical, c.vertical);
        if (c.projected == 0 && c.geographicCode == 0) {
            EXPECT_TRUE(crs.geoKeys.empty());
            EXPECT_THAT(run.err.toStdString(),
                        AllOf(HasSubstr(dir.filePath(output).toStdString()), HasSubstr("\"site grid\" has no EPSG code"),
                              HasSubstr("LAS 1.2 readers do not read")));
        } else {
            EXPECT_EQ(keys.model, c.geographic ? ModelTypeGeographic : ModelTypeProjected);
            EXPECT_EQ(crs.isGeographic(), c.geographic);
            EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(All, CindrelWktInput, ::testing::ValuesIn(kWktSystems),
                         [](const auto& i) { return std::string(i.param.name); });

// PROJ opens what a definition names: an init file, grids (also inside a WKT's PROJ4
// extension, unquoted, in a list with a bracket or a quoted space), an address when its
// network is on, as many GIS users have it. A record making PROJ ask for a file or an address
// of the author's choice is left out of the output and said by name, the input's points are
// converted all the same (exit 0); nothing is opened, no connection made, the pipe stays a
// pipe, and no output carries the text on. A name in the GeoTIFF keys' texts leaves the keys
// out, and the output names the system of the WKT beside them.
TEST(CindrelLas, CoordinateSystemNamingAFileIsLeftOutAndNamed)
{
    QTemporaryDir dir(scratchTemplate());
    // The pipe is named in PROJ strings, which split at spaces: its folder's name has none.
    const vxtest::PlainTempDir plain;
    const QString fifo = plain.filePath("system.fifo");
    VXTEST_MAKE_HOSTILE_OR_SKIP(vxtest::Hostile::Pipe, fifo);
    WatchedPort port;
    ASSERT_GT(port.port(), 0);
    const std::string f = QFile::encodeName(fifo).toStdString();
    const std::string address = "http://127.0.0.1:" + std::to_string(port.port()) + "/crs";
    const std::string mercator =
        R"(PROJCS["site",GEOGCS["WGS 84",DATUM["WGS_1984",SPHEROID["WGS 84",6378137,298.257223563]],PRIMEM["Greenwich",0],)"
        R"(UNIT["degree",0.0174532925199433]],PROJECTION["Mercator_1SP"],PARAMETER["central_meridian",0],)"
        R"(PARAMETER["scale_factor",1],PARAMETER["false_easting",0],PARAMETER["false_northing",0],UNIT["metre",1],)";
    const struct {
        const char* name;
        std::string definition;
        std::string named;
    } cases[] = {
        {"init file that is a pipe", "+init=" + f + ":1", f},
        {"init file that is the standard input", "+init=/proc/self/fd/0:1", "/proc/self/fd/0"},
        {"init file at an address", "+init=" + address + ":1", address},
        {"grids of a WKT's PROJ4 extension",
         mercator + R"(EXTENSION["PROJ4","+proj=merc +a=6378137 +b=6378137 +nadgrids=@null,)" + f + R"("]])", f},
        // Forms that hide the name from any reading of the text but PROJ's own.
        {"grids unquoted in a WKT",
         R"(GEOGCS["x",DATUM["d",SPHEROID["GRS 1980",6378137,298.257222101],EXTENSION[PROJ4_GRIDS,)" + f
             + R"(]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]])",
         f},
        {"a grid list with a bracket",
         mercator + R"(EXTENSION["PROJ4","+proj=merc +a=6378137 +b=6378137 +nadgrids=@x],)" + f + R"("]])", f},
        {"a quoted grid list with a space",
         mercator + R"(EXTENSION["PROJ4","+proj=merc +a=6378137 +b=6378137 +nadgrids=""@ x,)" + f + R"("""]])", f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString in = dir.filePath(QString::fromUtf8("naming ścieżka.las"));
        writeLas(in, {lasPoint(566000.25, 244000.5, 312.75), lasPoint(566100.5, 244100.25, 1788.5)}, 3, 0.01,
                 {wktRecord(c.definition.c_str())});
        const QString out = dir.filePath("out.las");
        QFile::remove(out);
        const ProgramRun run = runCindrel({"-i", in, "-o", out}, QString(), {"PROJ_NETWORK=ON"}, 30000);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_THAT(run.err.toStdString(),
                    AllOf(HasSubstr("WARNING: " + in.toStdString()), HasSubstr("names \"" + c.named),
                          HasSubstr("PROJ's own data only"), HasSubstr("the output is written without its WKT")));
        EXPECT_EQ(run.err.count("WARNING"), 1) << run.err.toStdString();
        ASSERT_TRUE(QFile::exists(out));
        const LasReader written(QFile::encodeName(out).toStdString());
        EXPECT_EQ(written.pointCount(), 2u);
        for (const LasVlr& record : written.vlrs())
            EXPECT_EQ(std::search(record.data.begin(), record.data.end(), c.named.begin(), c.named.end()),
                      record.data.end())
                << record.recordId;
        EXPECT_EQ(port.connections(), 0);
        QString what;
        EXPECT_TRUE(vxtest::keptAsMade(vxtest::Hostile::Pipe, fifo, &what)) << what.toStdString();
    }
    {
        // The keys' texts name the pipe; the WKT beside them is sound.
        const QString in = dir.filePath("keys naming.las");
        std::vector<LasVlr> records = lasSystemRecords::geoKeyRecords(2180, false);
        const std::string citation = "+init=" + f + ":1|";
        records.push_back(LasVlr::make(LasRecordIds::kProjectionUser, LasRecordIds::kGeoAsciiParams, "GeoAsciiParamsTag",
                                       std::vector<std::uint8_t>(citation.begin(), citation.end())));
        records.push_back(wktRecord("EPSG:2180"));
        writeLas(in, {lasPoint(566000.25, 244000.5, 312.75)}, 3, 0.01, records);
        const QString out = dir.filePath("keys out.las");
        const ProgramRun run = runCindrel({"-i", in, "-o", out}, QString(), {}, 30000);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_THAT(run.err.toStdString(), AllOf(HasSubstr("WARNING: " + in.toStdString()), HasSubstr("names \"" + f),
                                                 HasSubstr("the output is written without its GeoTIFF keys")));
        EXPECT_EQ(run.err.count("WARNING"), 1) << run.err.toStdString();
        const LasReader written(QFile::encodeName(out).toStdString());
        for (const LasVlr& record : written.vlrs())
            EXPECT_EQ(std::search(record.data.begin(), record.data.end(), f.begin(), f.end()), record.data.end())
                << record.recordId;
        EXPECT_EQ(systemOf(out).epsgCode(), 2180);
        QString what;
        EXPECT_TRUE(vxtest::keptAsMade(vxtest::Hostile::Pipe, fifo, &what)) << what.toStdString();
    }
    // A plain name is PROJ's own data, looked for in its directories: "@null" shifts nothing.
    const QString in = dir.filePath("web mercator.las");
    const std::string webMercator =
        mercator + R"(EXTENSION["PROJ4","+proj=merc +a=6378137 +b=6378137 +nadgrids=@null +wktext +no_defs"]])";
    writeLas(in, {lasPoint(566000.25, 244000.5, 312.75)}, 3, 0.01, {wktRecord(webMercator.c_str())});
    const ProgramRun run = runCindrel({"-i", in, "-o", dir.filePath("web.las")}, QString(), {}, 30000);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_THAT(systemOf(dir.filePath("web.las")).wkt, HasSubstr("+nadgrids=@null"));
}

// A WKT record nothing is built from: texts real surveys carry (a record of 0 bytes, blanks,
// two quotes, "unknown", a WKT cut before its last "]"), and texts that name a file for the next program's parser to read
// as it chose (a "DICT:" entry whose dictionary's system names grids in a pipe, the
// dictionary's own name). The converter refused such surveys. Each is converted whole without
// that record: exit 0, every point written, one warning naming the input and the text, no such
// text in the output, the GeoTIFF keys beside it kept, and the pipe stays a pipe. A text that
// builds is written as the WKT our context built from it: an authority code becomes its
// system's WKT, which the next program reads as such.
TEST(CindrelLas, AWktNothingIsBuiltFromIsLeftOutAndSaid)
{
    QTemporaryDir dir(scratchTemplate());
    const QString fifo = dir.filePath("system.fifo");
    VXTEST_MAKE_HOSTILE_OR_SKIP(vxtest::Hostile::Pipe, fifo);
    {
        QFile dictionary(dir.filePath("d.csv"));
        ASSERT_TRUE(dictionary.open(QIODevice::WriteOnly));
        dictionary.write("1,GEOGCS[\"x\",DATUM[\"d\",SPHEROID[\"GRS 1980\",6378137,298.257222101],EXTENSION[\"PROJ4_GRIDS\",\""
                         + QFile::encodeName(fifo) + "\"]],PRIMEM[\"Greenwich\",0],UNIT[\"degree\",0.0174532925199433]]\n");
    }
    std::string cut = kWktSystems[1].wkt;
    cut.pop_back();
    const std::vector<LasPoint> points{lasPoint(566000.25, 244000.5, 312.75), lasPoint(566100.5, 244100.25, 1788.5),
                                       lasPoint(566050.75, 244050.0, 900.0)};
    const std::vector<LasVlr> keys = lasSystemRecords::geoKeyRecords(2180, false);
    for (const std::string& text : {std::string(), std::string("  "), std::string("''"), std::string("unknown"), cut,
                                    std::string("DICT:d.csv,1"), dir.filePath("d.csv").toStdString()}) {
        SCOPED_TRACE(text);
        const QString in = dir.filePath(QString::fromUtf8("ankieta ścieżka.las"));
        std::vector<LasVlr> records = keys;
        records.push_back(wktRecord(text.c_str()));
        writeLas(in, points, 3, 0.01, records);
        const QString out = dir.filePath("out.las");
        QFile::remove(out);
        const ProgramRun run = runCindrel({"-i", in, "-o", out}, QString(), {}, 30000);
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        const std::string said = run.err.toStdString();
        EXPECT_THAT(said, HasSubstr("WARNING: " + in.toStdString() + ": its coordinate system \""));
        EXPECT_THAT(said, HasSubstr("\" is not read: no system is built from it"));
        EXPECT_EQ(run.err.count("WARNING"), 1) << said;
        ASSERT_TRUE(QFile::exists(out));
        const LasReader written(QFile::encodeName(out).toStdString());
        EXPECT_EQ(written.pointCount(), points.size());
        EXPECT_TRUE(written.crs().wkt.empty()) << written.crs().wkt;
        EXPECT_EQ(written.crs().epsgCode(), 2180);
        for (const LasVlr& record : written.vlrs()) {
            EXPECT_FALSE(record.is(LasRecordIds::kProjectionUser, LasRecordIds::kOgcWkt)) << "no WKT record is passed on";
            if (text.find_first_not_of(' ') != std::string::npos) {
                EXPECT_EQ(std::search(record.data.begin(), record.data.end(), text.begin(), text.end()),
                          record.data.end())
                    << record.recordId;
            }
        }
        QString what;
        EXPECT_TRUE(vxtest::keptAsMade(vxtest::Hostile::Pipe, fifo, &what)) << what.toStdString();
    }
    const QString in = dir.filePath("code.las");
    writeLas(in, points, 3, 0.01, {wktRecord("EPSG:2180")});
    const ProgramRun run = runCindrel({"-i", in, "-o", dir.filePath("code out.las")}, QString(), {}, 30000);
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    const LasCrs crs = systemOf(dir.filePath("code out.las"));
    EXPECT_EQ(crs.wkt, builtWkt("EPSG:2180"));
    EXPECT_THAT(crs.wkt, HasSubstr("PROJCS["));
    EXPECT_EQ(readWithLibgeotiff(dir.filePath("code out.las")).projected, 2180);
}

TEST(CindrelRealFiles, LasOneFourInputWithWktOnlyGivesKeysOfItsEpsgCode)
{
    VX_REQUIRE_SHARED_DATA();
    QTemporaryDir dir(scratchTemplate());
    // NAD83(HARN) / New Mexico Central (ftUS), EPSG 2903, in WKT only.
    const QString in = QString::fromStdString(vxtest::sharedFile("las/pdal-test1_4.las").string());
    const LasCrs declared = systemOf(in);
    ASSERT_TRUE(declared.geoKeys.empty());
    for (const char* output : {"out.las", "out.laz"}) {
        SCOPED_TRACE(output);
        const ProgramRun run = runCindrel({"-i", in, "-o", dir.filePath(output)});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const LasCrs crs = systemOf(dir.filePath(output));
        EXPECT_EQ(crs.wkt, builtWkt(declared.wkt));
        EXPECT_EQ(crs.epsgCode(), 2903);
        const GeoTiffReading keys = readWithLibgeotiff(dir.filePath(output));
        EXPECT_EQ(keys.model, ModelTypeProjected);
        EXPECT_EQ(keys.projected, 2903);
    }
}

// A survey with one WKT, a compound system of a projected one in feet over heights in feet, as
// COPC surveys carry it, converted alone and with the converter on one core beside three busy
// loops. Judging the WKT took seconds of the clock on the shared core, and past 3 s the output
// was written without its WKT, said, exit 0. The bound is PROJ's work now: the same output both
// ways, byte for byte, the WKT our context built and nothing said. So for the COPC surveys of
// the shared data, where there are any.
TEST(CindrelLas, TheWktIsKeptAloneAndBesideBusyLoops)
{
    QTemporaryDir dir(scratchTemplate());
    const char* const compound =
        R"wkt(COMPD_CS["NAD83 / Oregon GIC Lambert (ft) + NAVD88 height (ftUS)",PROJCS["NAD83 / Oregon GIC Lambert (ft)",)wkt"
        R"wkt(GEOGCS["NAD83",DATUM["North_American_Datum_1983",SPHEROID["GRS 1980",6378137,298.257222101,)wkt"
        R"wkt(AUTHORITY["EPSG","7019"]],AUTHORITY["EPSG","6269"]],PRIMEM["Greenwich",0,AUTHORITY["EPSG","8901"]],)wkt"
        R"wkt(UNIT["degree",0.0174532925199433,AUTHORITY["EPSG","9122"]],AUTHORITY["EPSG","4269"]],)wkt"
        R"wkt(PROJECTION["Lambert_Conformal_Conic_2SP"],PARAMETER["latitude_of_origin",41.75],)wkt"
        R"wkt(PARAMETER["central_meridian",-120.5],PARAMETER["standard_parallel_1",43],PARAMETER["standard_parallel_2",45.5],)wkt"
        R"wkt(PARAMETER["false_easting",1312335.958],PARAMETER["false_northing",0],UNIT["foot",0.3048,AUTHORITY["EPSG","9002"]],)wkt"
        R"wkt(AXIS["Easting",EAST],AXIS["Northing",NORTH],AUTHORITY["EPSG","2992"]],VERT_CS["NAVD88 height (ftUS)",)wkt"
        R"wkt(VERT_DATUM["North American Vertical Datum 1988",2005,AUTHORITY["EPSG","5103"]],)wkt"
        R"wkt(UNIT["US survey foot",0.304800609601219,AUTHORITY["EPSG","9003"]],AXIS["Gravity-related height",UP],)wkt"
        R"wkt(AUTHORITY["EPSG","6360"]]])wkt";
    QStringList inputs{dir.filePath("survey.las")};
    writeLas(inputs.first(), {lasPoint(637012.24, 849028.31, 431.66), lasPoint(636896.33, 849087.70, 446.39)}, 3, 0.01,
             {wktRecord(compound)});
    if (vxtest::hasSharedData())
        for (const auto& entry : std::filesystem::recursive_directory_iterator(vxtest::sharedDataDir()))
            if (entry.is_regular_file() && entry.path().filename().string().ends_with(".copc.laz"))
                inputs << QString::fromStdString(entry.path().string());
    for (const QString& input : inputs) {
        SCOPED_TRACE(input.toStdString());
        const std::string declared = systemOf(input).wkt;
        ASSERT_FALSE(declared.empty());
        QByteArray written[2];
        ProgramRun runs[2];
        for (const int loops : {0, 3}) {
            const QString output = dir.filePath(QStringLiteral("c %1.las").arg(loops));
            {
                const vxtest::BusyCore core(loops, std::chrono::seconds(180));
                const vxtest::RunOnCore here(core.cpu());
                runs[loops > 0] = runCindrel({"-i", input, "-o", output}, QString(), {}, 180000);
            }
            const ProgramRun& run = runs[loops > 0];
            EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
            EXPECT_FALSE(run.err.contains("WKT")) << run.err.toStdString();
            EXPECT_EQ(systemOf(output).wkt, builtWkt(declared)) << loops << " busy loops";
            written[loops > 0] = readFile(output);
        }
        EXPECT_EQ(runs[0].err, runs[1].err);
        EXPECT_EQ(runs[0].out, runs[1].out);
        EXPECT_TRUE(written[0] == written[1]) << "the outputs alone and beside busy loops differ";
    }
}

TEST(CindrelEpsg, OutputAfterAChangeOfSystemDeclaresTheNewOne)
{
    VX_REQUIRE_SHARED_DATA();
    QTemporaryDir dir(scratchTemplate());
    const QString utm = QString::fromStdString(vxtest::sharedFile("las/pdal-utm17.las").string());
    writeFile(dir.filePath("geo.txt"), "15 45 1\n15.1 45.1 2\n");
    struct Case {
        QString input;
        int from, to;
        const char* output;
        bool geographic;
    };
    const Case cases[] = {{utm, 32617, 4326, "geo.las", true},
                          {utm, 32617, 4326, "geo.laz", true},
                          {dir.filePath("geo.txt"), 4326, 32633, "utm.las", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output);
        writeFile(dir.filePath("p.xml"), projectXml({c.input}, dir.filePath(c.output), c.from, c.to));
        const ProgramRun run = runCindrel({"-f ", dir.filePath("p.xml")});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const LasCrs crs = systemOf(dir.filePath(c.output));
        EXPECT_EQ(crs.epsgCode(), c.to);
        EXPECT_EQ(crs.isGeographic(), c.geographic);
        EXPECT_TRUE(crs.wkt.empty()) << "the input's WKT no longer describes the points";
    }
}

TEST(CindrelRealFiles, EmptyAndGeographicClouds)
{
    VX_REQUIRE_SHARED_DATA();
    QTemporaryDir dir(scratchTemplate());
    const QString empty = QString::fromStdString(vxtest::sharedFile("las/pdal-no-points.las").string());
    // An input without points writes nothing, and says so; no header is claimed.
    for (const char* output : {"e.txt", "e.las"}) {
        ProgramRun run = runCindrel({"-i", empty, "-o", dir.filePath(output)});
        EXPECT_EQ(run.exitCode, 3) << run.err.toStdString();
        EXPECT_THAT(run.err.toStdString(), HasSubstr("no point was written"));
        EXPECT_EQ(run.outLines(), kUsage);
        EXPECT_FALSE(QFile::exists(dir.filePath(output)));
    }
    ProgramRun run;

    // Longitudes and latitudes without a change of system keep their 1e-7 precision.
    const QString geo = QString::fromStdString(vxtest::sharedFile("las/pdal-epsg_4326.las").string());
    run = runCindrel({"-i", geo, "-o", dir.filePath("g.las")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    LasReader in(vxtest::sharedFile("las/pdal-epsg_4326.las").string());
    LasReader out(QFile::encodeName(dir.filePath("g.las")).toStdString());
    ASSERT_EQ(out.pointCount(), 5380u);
    EXPECT_DOUBLE_EQ(out.header().scaleX, 1e-7);
    LasPoint a, b;
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(in.readNextPoint(a));
        ASSERT_TRUE(out.readNextPoint(b));
        EXPECT_NEAR(a.x, b.x, 1e-9);
        EXPECT_NEAR(a.y, b.y, 1e-9);
        EXPECT_NEAR(a.z, b.z, 0.005); // heights in metres at 0.01
    }
}

// The first field in which two points differ, or nothing. Coordinates are compared within
// `tolerance` (half a step of the coarser scale is a lost digit).
std::string firstDifference(const LasPoint& a, const LasPoint& b, double tolerance)
{
    const auto differs = [](auto x, auto y) { return x != y; };
    if (std::fabs(a.x - b.x) > tolerance || std::fabs(a.y - b.y) > tolerance || std::fabs(a.z - b.z) > tolerance)
        return "coordinates";
    const std::pair<const char*, bool> fields[] = {
        {"intensity", differs(a.intensity, b.intensity)},
        {"return number", differs(a.returnNumber, b.returnNumber)},
        {"number of returns", differs(a.numberOfReturns, b.numberOfReturns)},
        {"scan direction", differs(a.scanDirection, b.scanDirection)},
        {"edge of flight line", differs(a.edgeOfFlightLine, b.edgeOfFlightLine)},
        {"class", differs(a.classification, b.classification)},
        {"class flags", differs(a.classFlags, b.classFlags)},
        {"scan angle", differs(a.scanAngle, b.scanAngle)},
        {"user data", differs(a.userData, b.userData)},
        {"point source", differs(a.pointSourceId, b.pointSourceId)},
        {"GPS time", differs(a.gpsTime, b.gpsTime)},
        {"red", differs(a.red, b.red)},
        {"green", differs(a.green, b.green)},
        {"blue", differs(a.blue, b.blue)},
    };
    for (const auto& [name, different] : fields)
        if (different)
            return name;
    return {};
}

// Every field of every point of real files, through Cindrel into LAS and LAZ, against the
// input: what point format 3 holds comes out as it went in.
TEST(CindrelRealFiles, LasOutputKeepsEveryFieldOfEveryPoint)
{
    VX_REQUIRE_SHARED_DATA();
    QTemporaryDir dir(scratchTemplate());
    const std::pair<const char*, const char*> cases[] = {
        {"las/laspy-simple.las", "simple.las"},        // format 3: every field set
        {"las/laspy-simple.laz", "simple.laz"},
        {"las/lazperf-point-time.las", "time.las"},    // format 1
        {"isprs/samp11.las", "samp11.las"},            // format 0, an airborne tile
    };
    for (const auto& [input, output] : cases) {
        SCOPED_TRACE(input);
        const std::string in = vxtest::sharedFile(input).string();
        const ProgramRun run = runCindrel({"-i", QString::fromStdString(in), "-o", dir.filePath(output)});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        LasReader source(in);
        LasReader written(QFile::encodeName(dir.filePath(output)).toStdString());
        ASSERT_EQ(written.header().pointFormat(), 3);
        ASSERT_EQ(written.pointCount(), source.pointCount());
        LasPoint a, b;
        std::uint64_t differing = 0, index = 0;
        std::string first;
        while (source.readNextPoint(a)) {
            ASSERT_TRUE(written.readNextPoint(b));
            const std::string field = firstDifference(a, b, 1e-6);
            if (!field.empty() && differing++ == 0)
                first = "point " + std::to_string(index) + ": " + field;
            ++index;
        }
        EXPECT_EQ(differing, 0u) << first;
    }
}

// Cindrel's LAS output is LAS 1.2 format 3 without extra bytes: extra bytes (with the
// descriptors that name them), NIR and waveform packets are left out, and each output that
// leaves them out says so once, naming them, the inputs they came from and the output. An
// output whose inputs hold none of them is converted without a word. Text and cache outputs
// keep less, and say what they leave out the same way.
TEST(CindrelLas, FieldsTheOutputCannotHoldAreNamedOncePerOutput)
{
    QTemporaryDir dir(scratchTemplate());
    // LAS 1.4 format 10 (colour, NIR, waveform packet) with two 16-bit fields in extra bytes.
    const auto descriptor = [](const char* fieldName) {
        std::vector<std::uint8_t> d(192, 0);
        d[2] = 3; // unsigned short
        std::memcpy(d.data() + 4, fieldName, std::strlen(fieldName));
        return d;
    };
    std::vector<std::uint8_t> descriptors = descriptor("Amplitude");
    const std::vector<std::uint8_t> second = descriptor("Deviation");
    descriptors.insert(descriptors.end(), second.begin(), second.end());
    {
        LasScaling scaling;
        LasWriter writer(QFile::encodeName(dir.filePath("rich.las")).toStdString(),
                         LasWriter::newHeader(4, 10, scaling, 4),
                         {LasVlr::make("LASF_Spec", 4, "Extra Bytes", descriptors)});
        LasPoint p = lasPoint(468000.25, 5412000.5, 812.75, 40, 2, 9000, 8000, 7000);
        p.nir = 12000;
        const std::uint8_t extra[4] = {1, 2, 3, 4};
        writer.writePoints(&p, 1, extra);
        writer.close();
    }
    writeLas(dir.filePath("plain.las"), {lasPoint(468001, 5412001, 813)});

    const QString out = dir.filePath("out.las");
    ProgramRun run = runCindrel({"-i", dir.filePath("plain.las"), dir.filePath("rich.las"), "-o", out});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    QStringList warnings = run.errLines().filter(out);
    ASSERT_EQ(warnings.size(), 1) << run.err.toStdString();
    EXPECT_THAT(warnings.first().toStdString(),
                AllOf(HasSubstr("WARNING: " + out.toStdString()
                                + ": Cindrel writes LAS 1.2 points of format 3 without extra bytes; these fields of "
                                  "the inputs are left out: "),
                      HasSubstr(dir.filePath("rich.las").toStdString()
                                + " (4 extra byte(s) per point (\"Amplitude\", \"Deviation\") with their "
                                  "descriptors, NIR, waveform packets)"),
                      Not(HasSubstr("plain.las"))));
    EXPECT_EQ(LasReader(QFile::encodeName(out).toStdString()).pointCount(), 2u);

    // One output per input: only the output of the rich input says it.
    run = runCindrel({"-i", dir.filePath("plain.las"), dir.filePath("rich.las"), "-o", dir.filePath("*.las")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    warnings = run.errLines().filter("WARNING");
    ASSERT_EQ(warnings.size(), 1) << run.err.toStdString();
    EXPECT_TRUE(warnings.first().startsWith("WARNING: " + dir.filePath("rich_exported.las") + ": "));
    run = runCindrel({"-i", dir.filePath("plain.las"), "-o", dir.filePath("again.las")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_THAT(run.errLines(), IsEmpty());

    struct Kept {
        const char* output;
        const char* holds;
        const char* plainLeftOut;
    };
    const std::string plain = dir.filePath("plain.las").toStdString();
    for (const Kept& k : {Kept{"out.txt", "a text output holds x, y, z, intensity and colour",
                               " (class, returns, scan angle, scan direction and edge flags, class flags, user data, "
                               "point source id, GPS time)"},
                          Kept{"out.cache", "a cache holds x, y, z, intensity, colour and class",
                               " (returns, scan angle, scan direction and edge flags, class flags, user data, point "
                               "source id, GPS time)"}}) {
        SCOPED_TRACE(k.output);
        run = runCindrel({"-i", dir.filePath("plain.las"), dir.filePath("rich.las"), "-o", dir.filePath(k.output)});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        warnings = run.errLines().filter("WARNING");
        ASSERT_EQ(warnings.size(), 1) << run.err.toStdString();
        EXPECT_THAT(warnings.first().toStdString(),
                    AllOf(HasSubstr("WARNING: " + dir.filePath(k.output).toStdString() + ": " + k.holds
                                    + "; these fields of the inputs are left out: " + plain + k.plainLeftOut + "; "),
                          HasSubstr("NIR, waveform packets)")));
    }
}

// A real file with 27 extra bytes per point and their Extra Bytes record.
TEST(CindrelRealFiles, ExtraBytesOfTheInputAreNamedWhenLeftOut)
{
    VX_REQUIRE_SHARED_DATA();
    QTemporaryDir dir(scratchTemplate());
    for (const char* input : {"las/lazperf-extrabytes.las", "las/lazperf-extrabytes.laz"}) {
        SCOPED_TRACE(input);
        const QString in = QString::fromStdString(vxtest::sharedFile(input).string());
        const QString out = dir.filePath("out.laz");
        const ProgramRun run = runCindrel({"-i", in, "-o", out});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QStringList warnings = run.errLines().filter(out);
        ASSERT_EQ(warnings.size(), 1) << run.err.toStdString();
        EXPECT_THAT(warnings.first().toStdString(),
                    AllOf(HasSubstr(in.toStdString() + " (27 extra byte(s) per point (\""),
                          HasSubstr("with their descriptors")));
    }
}

// An output that cannot be written is named once in the message that says so.
TEST(CindrelFailures, AnOutputThatCannotBeWrittenIsNamedOnce)
{
    QTemporaryDir dir(scratchTemplate());
    writeFile(dir.filePath("a.txt"), "1 2 3\n4 5 6\n");
    for (const char* output : {"nodir/b5.las", "nodir/b5.laz", "nodir/b5.txt", "nodir/b5.cache"}) {
        SCOPED_TRACE(output);
        const QString out = dir.filePath(output);
        const ProgramRun run = runCindrel({"-i", dir.filePath("a.txt"), "-o", out});
        EXPECT_EQ(run.exitCode, 3) << run.err.toStdString();
        const QStringList naming = run.errLines().filter(out);
        ASSERT_FALSE(naming.isEmpty()) << run.err.toStdString();
        for (const QString& line : naming)
            EXPECT_EQ(line.count(out), 1) << line.toStdString();
    }
}

// A LAS 1.4 file (format 6) at a scale near 1e-6: the output keeps its scale and offset, so
// its stored coordinates are the input's; the fields come over as format 3 holds them.
TEST(CindrelRealFiles, FinerScaleOfTheInputIsKept)
{
    VX_REQUIRE_SHARED_DATA();
    QTemporaryDir dir(scratchTemplate());
    const std::string in = vxtest::sharedFile("las/pdal-test1_4.las").string();
    const ProgramRun run = runCindrel({"-i", QString::fromStdString(in), "-o", dir.filePath("fine.las")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    LasReader source(in);
    LasReader written(QFile::encodeName(dir.filePath("fine.las")).toStdString());
    EXPECT_EQ(written.header().scaleX, source.header().scaleX);
    EXPECT_EQ(written.header().scaleY, source.header().scaleY);
    EXPECT_EQ(written.header().scaleZ, source.header().scaleZ);
    EXPECT_EQ(written.header().offsetX, source.header().offsetX);
    ASSERT_EQ(written.pointCount(), 1000u);
    LasPoint a, b;
    int differing = 0;
    while (source.readNextPoint(a)) {
        ASSERT_TRUE(written.readNextPoint(b));
        LasPoint expected = a;
        expected.returnNumber = std::min<std::uint8_t>(a.returnNumber, 7);
        expected.numberOfReturns = std::min<std::uint8_t>(a.numberOfReturns, 7);
        expected.scanAngle = std::int16_t(std::lround(a.scanAngle * 0.006)); // whole degrees
        expected.classFlags = a.classFlags & ~LasClassFlag::kOverlap;         // format 3 has no overlap bit
        if (a.rawX != b.rawX || a.rawY != b.rawY || a.rawZ != b.rawZ || !firstDifference(expected, b, 0.0).empty())
            ++differing;
    }
    EXPECT_EQ(differing, 0);

    // Text keeps the step of its decimals, and text inputs leave the LAS fields at 0.
    writeFile(dir.filePath("a.txt"), "512345.678901 5403123.123456 100.123456 9\n");
    ASSERT_EQ(runCindrel({"-i", dir.filePath("a.txt"), "-o", dir.filePath("t.las")}).exitCode, 0);
    LasReader text(QFile::encodeName(dir.filePath("t.las")).toStdString());
    EXPECT_DOUBLE_EQ(text.header().scaleX, 1e-6);
    EXPECT_DOUBLE_EQ(text.header().scaleZ, 1e-6);
    ASSERT_TRUE(text.readNextPoint(b));
    EXPECT_EQ(b.gpsTime, 0.0);
    EXPECT_EQ(b.returnNumber, 0);
    EXPECT_EQ(b.pointSourceId, 0);
}

// The lines the cache builder writes for every cube are debug lines: off the terminal, there
// for whoever asks for them.
TEST(CindrelTerminal, DebugLinesStayOffTheTerminalUnlessAskedFor)
{
    QTemporaryDir dir(scratchTemplate());
    std::vector<LasPoint> points;
    for (int i = 0; i < 2000; ++i)
        points.push_back(lasPoint(512000 + (i % 50) * 2.0, 5403000 + (i / 50) * 2.0, 100 + i % 7, 10, 2));
    writeLas(dir.filePath("a.las"), points);
    for (const char* output : {"out.cache", "out.las", "out.txt"}) {
        SCOPED_TRACE(output);
        ProgramRun run = runCindrel({"-i", dir.filePath("a.las"), "-o", dir.filePath(output)});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        // Nothing went wrong: nothing to say but, for text and cache, the fields they leave out.
        const QStringList said = run.errLines();
        const bool keepsLess = QByteArray(output) != "out.las";
        EXPECT_EQ(said.size(), keepsLess ? 1 : 0) << run.err.toStdString();
        if (keepsLess) {
            EXPECT_TRUE(said.value(0).startsWith("WARNING: " + dir.filePath(output) + ": ")) << run.err.toStdString();
        }
    }
    const ProgramRun asked = runCindrel({"-i", dir.filePath("a.las"), "-o", dir.filePath("again.cache")},
                                        QStringLiteral("vexal.*.debug=true"));
    ASSERT_EQ(asked.exitCode, 0) << asked.err.toStdString();
    EXPECT_THAT(asked.err.toStdString(), HasSubstr("[2/2 - 1/"));
}

// Caches whose base names extend one another, side by side in one folder: each conversion
// replaces only its own cache. Before, site.cache took site_2019_0_0_0.cache (and site_1's
// cubes) for a cube of its own with a copy number, and removed it.
TEST(CindrelCache, SiblingCachesWhoseNamesExtendOneAnotherStayWhole)
{
    QTemporaryDir dir(scratchTemplate());
    const QStringList caches{"site", "site_2019", "site_1", "site_2019_5"};
    for (qsizetype c = 0; c < caches.size(); ++c) {
        std::vector<LasPoint> points;
        for (int i = 0; i < 3000; ++i)
            points.push_back(lasPoint(512000 + c * 7 + (i % 60) * 1.5, 5403000 + (i / 60) * 1.5, 100 + (i + c) % 9, 10, 2));
        writeLas(dir.filePath(caches[c] + ".las"), points);
    }
    const auto folder = [&] {
        std::map<QString, QByteArray> files;
        for (const QString& name : QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name))
            if (!name.endsWith(".las"))
                files[name] = readFile(dir.filePath(name));
        return files;
    };
    const auto convert = [&](const QString& cache) {
        const ProgramRun run = runCindrel({"-i", dir.filePath(cache + ".las"), "-o", dir.filePath(cache + ".cache")});
        EXPECT_EQ(run.exitCode, 0) << cache.toStdString() << ": " << run.err.toStdString();
    };
    for (const QString& cache : caches)
        convert(cache);
    const std::map<QString, QByteArray> converted = folder();
    for (const QString& cache : caches) {
        EXPECT_TRUE(converted.count(cache + "_0_0_0.cache")) << cache.toStdString();
        const CacheCheck::Verdict verdict = CacheCheck::check(dir.path(), cache);
        EXPECT_TRUE(verdict.whole()) << verdict.text().toStdString();
        EXPECT_EQ(CacheBoxFile::read(dir.filePath(cache + ".box"))->pointsCount, 3000);
    }
    // Converted again in turn, each gives its own cache the same bytes and leaves the others'.
    for (const QString& cache : caches) {
        convert(cache);
        EXPECT_TRUE(folder() == converted) << "after " << cache.toStdString();
    }
}

} // namespace
