// vx_classify_las: the program's arguments, exit codes and output streams, and the job's
// paths that a real classification rarely takes (driven through its classifier seam).

#include "ClassifyLas/LasClassificationJob.h"

#include "las/LasReader.h"
#include "las/LasWriter.h"
#include "support/ChildEnd.h"
#include "support/MadeLocale.h"
#include "support/TestData.h"
#include "SampleSurvey/SampleSurveyGenerator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <omp.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

namespace fs = std::filesystem;

std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct ProgramRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class ClassifyLas : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "classifylasXXXXXX").string();
        m_dir = mkdtemp(pattern.data());
    }
    void TearDown() override { fs::remove_all(m_dir); }
    std::string file(const std::string& name) const { return (m_dir / name).string(); }

    // Flat ground of 0.5 m spacing over 20 x 20 m, and a flat roof 6 m above a part of it.
    std::string writeScene(const std::string& name, int format = 0)
    {
        LasWriter w(file(name), LasWriter::newHeader(format >= 6 ? 4 : 2, format, LasScaling{}));
        auto add = [&](double x, double y, double z) {
            LasPoint p;
            p.x = 500000.0 + x;
            p.y = 5400000.0 + y;
            p.z = 200.0 + z;
            p.classification = 1;
            p.returnNumber = 1;
            p.numberOfReturns = 1;
            w.writePoint(p);
        };
        for (int i = 0; i < 40; ++i)
            for (int j = 0; j < 40; ++j)
                add(i * 0.5, j * 0.5, 0.01 * i);
        for (int i = 0; i < 12; ++i)
            for (int j = 0; j < 12; ++j)
                add(5.0 + i * 0.5, 5.0 + j * 0.5, 6.2);
        w.close();
        return file(name);
    }

    // Runs the program with its standard output and error in files, and `env` ("NAME=value")
    // added to the environment.
    ProgramRun run(const std::vector<std::string>& args, std::vector<std::string> env = {})
    {
        std::vector<std::string> argv{VX_CLASSIFY_LAS};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<char*> raw;
        for (std::string& a : argv)
            raw.push_back(a.data());
        raw.push_back(nullptr);
        std::vector<char*> rawEnv;
        for (std::string& e : env)
            rawEnv.push_back(e.data());
        for (char** e = environ; *e; ++e)
            rawEnv.push_back(*e);
        rawEnv.push_back(nullptr);
        const std::string out = file("stdout.txt"), err = file("stderr.txt");
        const pid_t pid = fork();
        if (pid == 0) {
            const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (o < 0 || e < 0 || dup2(o, 1) < 0 || dup2(e, 2) < 0)
                _exit(126);
            execve(raw[0], raw.data(), rawEnv.data());
            _exit(127);
        }
        ProgramRun r;
        if (pid > 0) {
            const int status = vxtest::childEnd(pid, "the classifier program");
            if (WIFEXITED(status))
                r.exitCode = WEXITSTATUS(status);
        }
        r.out = readText(out);
        r.err = readText(err);
        return r;
    }

    fs::path m_dir;
};

// A classifier that gives every point `cls`, and point 0 `first`.
LasClassifier giving(ClassCode first, ClassCode cls)
{
    return [=](const float*, const ClassCode*, const bool*, int count, Calculation_Mode, ClassCode* result) {
        for (int i = 0; i < count; ++i)
            result[i] = i == 0 ? first : cls;
    };
}

std::vector<int> classesOf(const std::string& path)
{
    LasReader reader(path);
    std::vector<int> classes;
    for (LasPoint p; reader.readNextPoint(p);)
        classes.push_back(p.classification);
    return classes;
}

} // namespace

TEST_F(ClassifyLas, ArgumentsAndExitCodes)
{
    const std::string in = writeScene("in.las");
    std::ofstream(file("nan.las"), std::ios::binary) << readText(in);
    {
        std::fstream f(file("nan.las"), std::ios::in | std::ios::out | std::ios::binary);
        const double nan = std::numeric_limits<double>::quiet_NaN();
        f.seekp(163);   // the y offset
        f.write(reinterpret_cast<const char*>(&nan), sizeof nan);
    }
    {
        LasWriter empty(file("empty.las"), LasWriter::newHeader(2, 0, LasScaling{}));
        empty.close();
    }
    struct Case {
        const char* name;
        std::vector<std::string> args;
        int exitCode;
        const char* out;   // expected in standard output ("" : nothing there)
        const char* err;   // expected in standard error
    };
    const Case cases[] = {
        {"help", {"--help"}, 0, "usage: vx_classify_las", ""},
        {"no arguments", {}, 1, "", "usage: vx_classify_las"},
        {"one path", {in}, 1, "", "usage: vx_classify_las"},
        {"three paths", {in, file("a.las"), file("b.las")}, 1, "", "one input and one output file"},
        {"mode out of range", {"--mode", "7", in, file("a.las")}, 1, "", "--mode takes 0 to 5, not \"7\""},
        {"mode without value", {in, file("a.las"), "--mode"}, 1, "", "--mode takes 0 to 5"},
        {"unknown option", {"--fast", in, file("a.las")}, 1, "", "unknown option --fast"},
        {"output is the input", {in, in}, 1, "", "the output is the input file"},
        {"output is the input by another name", {in, (m_dir / "." / "in.las").string()}, 1, "",
         "the output is the input file"},
        {"missing input", {file("missing.las"), file("a.las")}, 2, "", "missing.las"},
        {"coordinates that are not numbers", {file("nan.las"), file("a.las")}, 2, "", "finite"},
        {"a survey without points", {file("empty.las"), file("a.las")}, 2, "",
         "empty.las: the file holds no points to classify"},
    };
    const std::string before = readText(in);
    for (const Case& c : cases) {
        const ProgramRun r = run(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << "\n" << r.err;
        if (*c.out)
            EXPECT_THAT(r.out, HasSubstr(c.out)) << c.name;
        else
            EXPECT_EQ(r.out, "") << c.name;
        if (*c.err)
            EXPECT_THAT(r.err, HasSubstr(c.err)) << c.name;
        else
            EXPECT_EQ(r.err, "") << c.name;
    }
    EXPECT_EQ(readText(in), before) << "the input is never written";
    EXPECT_FALSE(fs::exists(file("a.las"))) << "no failed run leaves an output";
}

TEST_F(ClassifyLas, ClassifiesAndNamesTheClassesItCounts)
{
    const std::string in = writeScene("in.las");
    // What the programs show by default, whatever the tests' environment asks for.
    const char* rules = std::getenv("QT_LOGGING_RULES");
    const std::string savedRules = rules ? rules : "";
    unsetenv("QT_LOGGING_RULES");
    const ProgramRun r = run({in, file("out.las")});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_THAT(r.out, HasSubstr("vx_classify_las: 1744 points, "));
    EXPECT_THAT(r.out, HasSubstr("  class 2 (ground): "));
    EXPECT_THAT(r.err, AllOf(HasSubstr("vx_classify_las: reading " + in + " (1744 points)"),
                             HasSubstr("vx_classify_las: classifying 1744 points"),
                             HasSubstr("s; writing " + file("out.las"))));
    EXPECT_EQ(classesOf(file("out.las")).size(), 1744u);
    // The terminal holds the result and the progress; the library's own lines go to the log.
    for (const auto& [text, prefixes] : {std::pair{r.out, std::vector<std::string>{"vx_classify_las: ", "  class "}},
                                         std::pair{r.err, std::vector<std::string>{"vx_classify_las: "}}}) {
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            EXPECT_TRUE(std::any_of(prefixes.begin(), prefixes.end(),
                                    [&](const std::string& p) { return line.rfind(p, 0) == 0; }))
                << line;
    }
    setenv("QT_LOGGING_RULES", "vexal.classification.debug=true", 1);
    const ProgramRun logged = run({"--quiet", in, file("logged.las")});
    if (rules)
        setenv("QT_LOGGING_RULES", savedRules.c_str(), 1);
    else
        unsetenv("QT_LOGGING_RULES");
    ASSERT_EQ(logged.exitCode, 0) << logged.err;
    EXPECT_THAT(logged.err, HasSubstr("deleting Classification Filter object...\n"));
    EXPECT_THAT(logged.out, Not(HasSubstr("deleting")));

    const ProgramRun quiet = run({"--quiet", "--mode", "1", in, file("ground.las")});
    ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "");
}

// A file holding more records than its header counts (the roof after the ground, the count
// lowered to the ground's) classifies and writes the counted ones, and says so once on standard
// error, naming both counts, with --quiet too.
TEST_F(ClassifyLas, RecordsPastTheHeadersCountAreNamedOnceAndNotClassified)
{
    const std::string in = writeScene("in.las");
    {
        std::fstream f(in, std::ios::in | std::ios::out | std::ios::binary);
        const std::uint32_t counted = 1600;
        f.seekp(107);   // the legacy point count of LAS 1.2
        f.write(reinterpret_cast<const char*>(&counted), sizeof counted);
    }
    const std::string said = "vx_classify_las: WARNING: " + in
                             + ": the header counts 1600 points, the file holds 1744 point records; the 144 after the "
                               "counted ones are not read\n";
    for (const bool quiet : {false, true}) {
        SCOPED_TRACE(quiet ? "quiet" : "with progress");
        std::vector<std::string> args{in, file("out.las")};
        if (quiet)
            args.insert(args.begin(), "--quiet");
        const ProgramRun r = run(args);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_THAT(r.out, HasSubstr("vx_classify_las: 1600 points, "));
        const std::size_t at = r.err.find(said);
        EXPECT_NE(at, std::string::npos) << r.err;
        EXPECT_EQ(r.err.find(said, at + 1), std::string::npos) << "said once\n" << r.err;
        if (quiet) {
            EXPECT_EQ(r.err, said);
        }
        EXPECT_EQ(classesOf(file("out.las")).size(), 1600u);
    }
}

// The library's threads keep to the user's OMP_THREAD_LIMIT, as an OpenMP team does (the log
// names the CPU back end with its threads).
TEST_F(ClassifyLas, TheLibraryKeepsToTheUsersThreadLimit)
{
    const std::string in = writeScene("in.las");
    const ProgramRun r = run({"--quiet", in, file("out.las")},
                             {"OMP_THREAD_LIMIT=2", "OMP_NUM_THREADS=4", "QUILLANT_BACKEND=cpu",
                              "QT_LOGGING_RULES=vexal.classification.debug=true"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_THAT(r.err, HasSubstr("(OpenMP, 2 threads)"));
}

// The library writes every class or none: an array it left alone (the marker) fails the job,
// and an earlier output file stays as it was.
TEST_F(ClassifyLas, AClassificationThatReturnsNothingWritesNothing)
{
    const std::string in = writeScene("in.las");
    std::ofstream(file("out.las")) << "earlier output";
    auto nothing = [](const float*, const ClassCode*, const bool*, int, Calculation_Mode, ClassCode*) {};
    LasClassificationJob job(in, file("out.las"), ALL_CLASSES, nothing);
    EXPECT_THAT([&] { job.run(); }, ::testing::ThrowsMessage<std::runtime_error>(
                                        AllOf(HasSubstr(in), HasSubstr("did not complete"),
                                              HasSubstr(file("out.las") + " was not written"))));
    EXPECT_EQ(readText(file("out.las")), "earlier output");
}

// Formats 0-5 hold classes 0-31: a class above keeps the file's class and is counted; formats
// 6-10 hold it.
TEST_F(ClassifyLas, AClassTheFormatCannotHoldKeepsTheFileClass)
{
    for (int format : {0, 6}) {
        const std::string in = writeScene("in" + std::to_string(format) + ".las", format);
        const std::string out = file("out" + std::to_string(format) + ".las");
        LasClassificationJob job(in, out, ALL_CLASSES, giving(40, 2));
        const LasClassificationResult r = job.run();
        const std::vector<int> classes = classesOf(out);
        ASSERT_EQ(classes.size(), 1744u);
        EXPECT_EQ(r.points, 1744u);
        EXPECT_EQ(r.pointFormat, format);
        EXPECT_EQ(classes[1], 2);
        if (format == 0) {
            EXPECT_EQ(r.unstorable, 1u);
            EXPECT_EQ(r.changed, 1743u);
            EXPECT_EQ(classes[0], 1);
            EXPECT_EQ(r.byClass[1], 1u);
        } else {
            EXPECT_EQ(r.unstorable, 0u);
            EXPECT_EQ(r.changed, 1744u);
            EXPECT_EQ(classes[0], 40);
            EXPECT_EQ(r.byClass[40], 1u);
        }
        EXPECT_EQ(r.byClass[2], 1743u);
    }
}

// While the library classifies, a line every interval says how long it has been at it.
TEST_F(ClassifyLas, ReportsProgressWhileTheLibraryClassifies)
{
    const std::string in = writeScene("in.las");
    std::mutex mutex;
    std::condition_variable seen;
    std::vector<std::string> lines;
    // Returns once a progress line has come while it ran.
    auto slow = [&](const float*, const ClassCode*, const bool*, int count, Calculation_Mode, ClassCode* result) {
        std::unique_lock<std::mutex> lock(mutex);
        const std::size_t before = lines.size();
        seen.wait_for(lock, std::chrono::seconds(30), [&] { return lines.size() > before; });
        for (int i = 0; i < count; ++i)
            result[i] = 2;
    };
    LasClassificationJob job(in, file("out.las"), ALL_CLASSES, slow);
    job.setProgress(
        [&](const std::string& line) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                lines.push_back(line);
            }
            seen.notify_all();
        },
        std::chrono::milliseconds(10));
    job.run();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[0], "reading " + in + " (1744 points)");
    EXPECT_EQ(lines[1], "classifying 1744 points");
    EXPECT_THAT(lines[2], ::testing::MatchesRegex("classifying 1744 points: [0-9]+ s"));
    EXPECT_THAT(lines.back(), AllOf(HasSubstr("classified in "), HasSubstr("s; writing " + file("out.las"))));
}

// The classes of real tiles and of a generated survey, bit for bit as recorded, on one thread,
// on three and on all: how the cores share the library's work changes no class.
struct RecordedClasses {
    const char* name;
    const char* sharedFile;   // nullptr: a generated survey of `points` points
    std::uint64_t points;
    std::uint64_t digest;     // FNV-1a of the written classes in point order
};

class ClassifiedAsRecorded : public ::testing::TestWithParam<RecordedClasses> {};

TEST_P(ClassifiedAsRecorded, OnAnyNumberOfThreads)
{
    const RecordedClasses& c = GetParam();
    std::string pattern = (fs::temp_directory_path() / "classifiedXXXXXX").string();
    const fs::path dir = mkdtemp(pattern.data());
    std::string in;
    if (c.sharedFile) {
        VX_REQUIRE_SHARED_DATA();
        in = vxtest::sharedFile(c.sharedFile).string();
        if (!fs::exists(in))
            GTEST_SKIP() << in << " not found";
    } else {
        in = (dir / "survey.las").string();
        SampleSurveyOptions o;
        o.pointCount = c.points;
        writeSampleSurvey(in, o);
    }
    const int threadsBefore = omp_get_max_threads();
    for (const int threads : {1, 3, threadsBefore}) {
        omp_set_num_threads(threads);   // the library's threads on this thread, as the user sets them
        const std::string out = (dir / ("out" + std::to_string(threads) + ".las")).string();
        LasClassificationJob(in, out).run();
        std::uint64_t digest = 14695981039346656037ull;
        std::uint64_t points = 0;
        for (const int cls : classesOf(out)) {
            digest = (digest ^ std::uint64_t(cls)) * 1099511628211ull;
            ++points;
        }
        EXPECT_EQ(points, c.points) << threads << " threads";
        EXPECT_EQ(digest, c.digest) << threads << " threads: 0x" << std::hex << digest;
    }
    omp_set_num_threads(threadsBefore);
    fs::remove_all(dir);
}

const RecordedClasses kRecordedClasses[] = {
    {"IsprsSamp11", "isprs/samp11.las", 38010, 0xc58d8fbfdc43a98bull},
    {"IsprsSamp21", "isprs/samp21.las", 12960, 0x1af73f3dd8fac8feull},
    {"IsprsSamp51", "isprs/samp51.las", 17845, 0x92b3830729e46fa5ull},
    {"GeneratedSurvey", nullptr, 200000, 0x1278813d7f922cedull},
};
INSTANTIATE_TEST_SUITE_P(All, ClassifiedAsRecorded, ::testing::ValuesIn(kRecordedClasses),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(LasClassNames, ByTheFormatsTable)
{
    EXPECT_EQ(lasClassName(2, 0), "ground");
    EXPECT_EQ(lasClassName(7, 6), "low point (noise)");
    EXPECT_EQ(lasClassName(12, 1), "overlap");
    EXPECT_EQ(lasClassName(12, 6), "reserved");
    EXPECT_EQ(lasClassName(9, 3), "water");
    EXPECT_EQ(lasClassName(17, 6), "bridge deck");
    EXPECT_EQ(lasClassName(17, 0), "reserved");
    EXPECT_EQ(lasClassName(40, 6), "reserved");
    EXPECT_EQ(lasClassName(200, 7), "user defined");
}

// On a Turkish or Azerbaijani desktop the program writes the bytes it writes under C, and says
// the same result.
TEST_F(ClassifyLas, WritesUnderATurkishOrAzerbaijaniDesktopWhatItWritesUnderC)
{
    const std::string in = writeScene("in.las");
    // One output name for every run: the result line names it.
    const std::string out = file("out.las");
    const ProgramRun inC = run({"--quiet", in, out}, {"LC_ALL=C"});
    ASSERT_EQ(inC.exitCode, 0) << inC.err;
    const std::string expected = readText(out);
    ASSERT_FALSE(expected.empty());
    struct Desktop {
        const char* locale;
        std::vector<std::string> env;   // an empty value unsets the variable
    };
    const Desktop desktops[] = {
        {"tr_TR.UTF-8", {"LC_ALL=", "LC_CTYPE=", "LANG=tr_TR.UTF-8"}},
        {"tr_TR.UTF-8", {"LC_ALL=tr_TR.UTF-8"}},
        {"az_AZ.UTF-8", {"LC_ALL=", "LC_CTYPE=", "LANG=az_AZ.UTF-8"}},
        {"az_AZ.UTF-8", {"LC_ALL=az_AZ.UTF-8"}},
    };
    int ran = 0;
    std::string why;
    for (const Desktop& d : desktops) {
        if (!vxtest::madeLocale(d.locale, &why))
            continue;
        ++ran;
        fs::remove(out);
        const ProgramRun r = run({"--quiet", in, out}, d.env);
        ASSERT_EQ(r.exitCode, 0) << d.env.back() << "\n" << r.err;
        EXPECT_TRUE(readText(out) == expected) << d.env.back() << ": the output differs from the one written under C";
        EXPECT_EQ(r.out, inC.out) << d.env.back();
    }
    if (ran == 0)
        GTEST_SKIP() << why;
}
