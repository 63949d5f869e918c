#include "classification/Calssification_Controll.h"
#include "classification/Classification_Process.h"
#include "classification/Point_Data.h"

#include "CoutCapture.h"
#include "support/PipeWatchdog.h"
#include "support/TestData.h"
#include "las/LasReader.h"
#include "las/LasRecordCodec.h"
#include "las/LasWriter.h"
#include "pipeline/Classification_GPU_Data.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <limits>
#include <stdexcept>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

namespace fs = std::filesystem;

class LasFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "quillantlasXXXXXX").string();
        m_dir = mkdtemp(pattern.data());
    }
    void TearDown() override { fs::remove_all(m_dir); }
    std::string file(const std::string& name) const { return (m_dir / name).string(); }

    // A format-0 file of points with the given classes and (return, number of returns).
    std::string writeSmall(const std::string& name, const std::vector<int>& classes,
                           const std::vector<std::pair<int, int>>& returns)
    {
        LasWriter w(file(name), LasWriter::newHeader(2, 0, LasScaling{}));
        for (std::size_t i = 0; i < classes.size(); ++i) {
            LasPoint p;
            p.x = 1000.0 + static_cast<double>(i);
            p.y = 2000.0 + 2.0 * static_cast<double>(i);
            p.z = 50.0 + 0.5 * static_cast<double>(i);
            p.classification = static_cast<std::uint8_t>(classes[i]);
            p.classFlags = LasClassFlag::kWithheld;
            p.returnNumber = static_cast<std::uint8_t>(returns[i].first);
            p.numberOfReturns = static_cast<std::uint8_t>(returns[i].second);
            p.intensity = static_cast<std::uint16_t>(100 + i);
            w.writePoint(p);
        }
        w.close();
        return file(name);
    }

    // Replaces the classes the pipeline holds, as a run would.
    static void setComputedClasses(Point_Data& data, const std::vector<int>& classes)
    {
        std::vector<CF_Point> records(data.context().get_points().begin(),
                                      data.context().get_points().end());
        for (std::size_t i = 0; i < records.size() && i < classes.size(); ++i)
            records[i].class_idx = classes[i];
        data.context().load_points(records.data(), static_cast<int>(records.size()));
    }

    static std::vector<LasPoint> readAll(const std::string& path)
    {
        LasReader reader(path);
        std::vector<LasPoint> points;
        for (LasPoint p; reader.readNextPoint(p);)
            points.push_back(p);
        return points;
    }

    fs::path m_dir;
};

} // namespace

TEST_F(LasFiles, LoadCentresOnTheHeaderBoundsAndReadsReturns)
{
    const std::string path = writeSmall("a.las", {1, 2, 6}, {{2, 2}, {1, 2}, {0, 0}});
    Point_Data data;
    CoutCapture capture;
    data.load_las(path);
    const auto points = data.context().get_points();
    ASSERT_EQ(points.size(), 3u);
    EXPECT_TRUE(data.context().is_data_loaded());
    EXPECT_EQ(data.kept_las_points(), 3u);
    EXPECT_DOUBLE_EQ(points[0].x, -1.0);
    EXPECT_DOUBLE_EQ(points[2].y, 2.0);
    EXPECT_DOUBLE_EQ(points[1].z, 0.0);
    EXPECT_THAT(std::vector<int>({points[0].class_idx, points[1].class_idx, points[2].class_idx}),
                ElementsAre(1, 2, 6));
    EXPECT_THAT(std::vector<int>({points[0].is_last, points[1].is_last, points[2].is_last}),
                ElementsAre(1, 0, 1));
    EXPECT_EQ(capture.lines(),
              (std::vector<std::string>{"Reading file: " + path, "Header Loaded ", "Points Loaded! ",
                                        "Converting LAS points into internal format  3",
                                        "Offset X:  1", "Offset Y:  2", "Offset Z:  0.5",
                                        "Syncing LAS data "}));
}

TEST_F(LasFiles, SaveChangesOnlyTheClassesAndStampsTheYear)
{
    const std::string in = writeSmall("in.las", {1, 1, 1}, {{1, 1}, {1, 1}, {1, 1}});
    Point_Data data;
    {
        CoutCapture quiet;
        data.load_las(in);
        setComputedClasses(data, {2, 6, 5});
        data.save_las(file("out.las"));
        EXPECT_THAT(quiet.text(), HasSubstr("Messages: 4\nPoints: 3 3\nWriting points \n"
                                            "Wrtiting points ...0\nWriting done!\n"));
        EXPECT_THAT(quiet.text(), ::testing::Not(HasSubstr("WARNING")));
    }
    const auto before = readAll(in);
    const auto after = readAll(file("out.las"));
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0].classification, 2);
    EXPECT_EQ(after[1].classification, 6);
    EXPECT_EQ(after[2].classification, 5);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(after[i].rawX, before[i].rawX);
        EXPECT_EQ(after[i].intensity, before[i].intensity);
        EXPECT_EQ(after[i].classFlags, LasClassFlag::kWithheld);   // the flags stay
    }
    EXPECT_EQ(LasReader(file("out.las")).header().creationYear, 2015);
}

TEST_F(LasFiles, AClassTheFormatCannotHoldStopsTheWriteBack)
{
    const std::string in = writeSmall("in.las", {1, 1, 1}, {{1, 1}, {1, 1}, {1, 1}});
    Point_Data data;
    CoutCapture capture;
    data.load_las(in);
    setComputedClasses(data, {2, 40, 5});
    data.save_las(file("out.las"));
    const auto after = readAll(file("out.las"));
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0].classification, 2);
    EXPECT_EQ(after[1].classification, 1);
    EXPECT_EQ(after[2].classification, 1);
}

TEST_F(LasFiles, DifferentPointCountIsWarnedAndTheFirstClassesWritten)
{
    const std::string in = writeSmall("in.las", {1, 1, 1}, {{1, 1}, {1, 1}, {1, 1}});
    Point_Data data;
    CoutCapture capture;
    data.load_las(in);
    const float xyz[6] = {0, 0, 0, 1, 1, 1};
    const ClassCode cls[2] = {7, 3};
    const bool last[2] = {true, true};
    data.loadBufferData(xyz, cls, last, 2);
    data.save_las(file("out.las"));
    EXPECT_THAT(capture.text(), HasSubstr("Points: 2 3\n"));
    EXPECT_THAT(capture.text(), HasSubstr("WARNING! Number of points differs. Possible lose of data \n"));
    const auto after = readAll(file("out.las"));
    ASSERT_EQ(after.size(), 3u);
    EXPECT_EQ(after[0].classification, 7);
    EXPECT_EQ(after[1].classification, 3);
    EXPECT_EQ(after[2].classification, 1);
}

TEST_F(LasFiles, SecondLoadReplacesTheFirst)
{
    Point_Data data;
    CoutCapture capture;
    data.load_las(writeSmall("a.las", {1, 1, 1}, {{1, 1}, {1, 1}, {1, 1}}));
    data.load_las(writeSmall("b.las", {6}, {{1, 1}}));
    EXPECT_EQ(data.kept_las_points(), 1u);
    ASSERT_EQ(data.held_points(), 1);
    EXPECT_EQ(data.context().get_points()[0].class_idx, 6);
}

TEST_F(LasFiles, BrokenFileThrowsNamingItAndLeavesNoData)
{
    const std::string bad = file("bad.las");
    std::ofstream(bad, std::ios::binary) << "LASF but nothing a LAS header needs";
    Point_Data data;
    CoutCapture capture;
    data.load_las(writeSmall("a.las", {1}, {{1, 1}}));
    data.clear();
    EXPECT_THAT([&] { data.load_las(bad); },
                ::testing::ThrowsMessage<std::runtime_error>(HasSubstr(bad)));
    EXPECT_FALSE(data.has_points());
    EXPECT_EQ(data.kept_las_points(), 0u);
}

// A header whose scale, offset or bounds are not finite numbers gives coordinates that are
// not either: refused naming the file (the scales by the LAS layer itself) before anything is
// sized from them.
TEST_F(LasFiles, NonFiniteHeaderValuesAreRefusedNamingTheFile)
{
    struct Case {
        const char* name;
        std::streamoff at;   // of the double in the LAS header
        double value;
    };
    const Case cases[] = {
        {"NaN y offset", 163, std::numeric_limits<double>::quiet_NaN()},
        {"infinite x scale", 131, std::numeric_limits<double>::infinity()},
        {"NaN maximum z", 211, std::numeric_limits<double>::quiet_NaN()},
    };
    for (const Case& c : cases) {
        const std::string path = writeSmall(std::string(c.name) + ".las", {1, 1, 1}, {{1, 1}, {1, 1}, {1, 1}});
        {
            std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
            f.seekp(c.at);
            f.write(reinterpret_cast<const char*>(&c.value), sizeof c.value);
        }
        Calssification_Controll controller;
        CoutCapture capture;
        EXPECT_THAT([&] { controller.las_load(path); },
                    ::testing::ThrowsMessage<std::runtime_error>(
                        ::testing::AllOf(HasSubstr(path), HasSubstr("finite"))))
            << c.name;
        controller.run(ALL_CLASSES);
        EXPECT_THAT(capture.text(), HasSubstr("ERROR! Data not loaded!")) << c.name;
    }
}

// A failed load forgets the earlier file: a save after it writes neither that file's header
// with no points nor an empty file, but refuses naming both files.
TEST_F(LasFiles, SaveAfterAFailedLoadRefusesAndKeepsTheTarget)
{
    const std::string bad = file("bad.las");
    std::ofstream(bad, std::ios::binary) << "LASF but nothing a LAS header needs";
    for (const std::string& failing : {bad, file("missing.las")}) {
        const std::string good = writeSmall("good.las", {1, 2}, {{1, 1}, {1, 1}});
        const std::vector<LasPoint> before = readAll(good);
        Point_Data data;
        CoutCapture capture;
        data.load_las(good);
        try {
            data.load_las(failing);
        } catch (const std::runtime_error&) {
        }
        EXPECT_THAT([&] { data.save_las(good); },
                    ::testing::ThrowsMessage<std::runtime_error>(
                        ::testing::AllOf(HasSubstr(good), HasSubstr(failing))))
            << failing;
        EXPECT_EQ(readAll(good).size(), before.size()) << failing;
    }
}

TEST_F(LasFiles, UnopenableFileIsReported)
{
    Point_Data data;
    CoutCapture capture;
    data.load_las(file("missing.las"));
    EXPECT_THAT(capture.lines(), ElementsAre("Reading file: " + file("missing.las"),
                                             "ERROR! Cannot open file: " + file("missing.las")));
    EXPECT_FALSE(data.has_points());
}

// A pipe named as the file is refused as a file that cannot be opened, without waiting in its
// open for a writer (a watchdog lets a load that waits go on, so that the test fails instead of
// hanging).
TEST_F(LasFiles, APipeIsReportedWithoutWaiting)
{
    const std::string pipe = file("pipe.las");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    Point_Data data;
    CoutCapture capture;
    bool waited = false;
    {
        const vxtest::PipeWatchdog watchdog({pipe});
        data.load_las(pipe);
        waited = watchdog.fired();
    }
    EXPECT_FALSE(waited) << "the load waited in the open of the pipe";
    EXPECT_THAT(capture.lines(), ElementsAre("Reading file: " + pipe, "ERROR! Cannot open file: " + pipe));
    EXPECT_FALSE(data.has_points());
}

TEST_F(LasFiles, SaveWithoutLoadWritesAnEmptyFile)
{
    Point_Data data;
    CoutCapture capture;
    const float xyz[3] = {0, 0, 0};
    const ClassCode cls[1] = {2};
    const bool last[1] = {true};
    data.loadBufferData(xyz, cls, last, 1);
    data.save_las(file("empty.las"));
    EXPECT_THAT(capture.text(), HasSubstr("WARNING! Number of points differs"));
    EXPECT_EQ(LasReader(file("empty.las")).pointCount(), 0u);
}

// The real files of other projects: a load and a save keep every record byte for byte.
TEST_F(LasFiles, RealFilesRoundTripWithClassesIntact)
{
    VX_REQUIRE_SHARED_DATA();
    int files = 0;
    for (const auto& entry : fs::directory_iterator(vxtest::sharedFile("las"))) {
        if (entry.path().extension() != ".las")
            continue;
        SCOPED_TRACE(entry.path().string());
        Point_Data data;
        CoutCapture quiet;
        try {
            data.load_las(entry.path().string());
        } catch (const std::runtime_error& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        const std::string out = file("copy.las");
        data.save_las(out);

        LasReader original(entry.path().string());
        LasReader copy(out);
        ASSERT_EQ(copy.pointCount(), original.pointCount());
        EXPECT_EQ(static_cast<std::uint64_t>(data.held_points()), original.pointCount());
        std::vector<std::uint8_t> a(original.recordLength() * 4096), b(a.size());
        for (;;) {
            const std::size_t na = original.readRawRecords(a.data(), 4096);
            const std::size_t nb = copy.readRawRecords(b.data(), 4096);
            ASSERT_EQ(na, nb);
            if (na == 0)
                break;
            ASSERT_TRUE(std::equal(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(na * original.recordLength()),
                                   b.begin()));
        }
        EXPECT_EQ(copy.header().creationYear, 2015);
        ++files;
    }
    EXPECT_GT(files, 10);
}

// A run that stops half way drops its half-classified records, but never the points of the
// file read: a save over the same file must still hold every point.
TEST_F(LasFiles, FailedRunKeepsTheFilePointsForAnInPlaceSave)
{
    class FailingStep : public Classification_Command {
    public:
        FailingStep() : Classification_Command(1, false, 0, false, {}) {}
        void execute(Point_Data&, Classification_Process&) override
        {
            throw std::runtime_error("grid too large");
        }
    };
    const std::string path = writeSmall("in.las", {1, 2, 6}, {{1, 1}, {1, 1}, {1, 1}});
    Classification_Process p;
    CoutCapture capture;
    p.load_las(path);
    p.groups = {{std::make_shared<FailingStep>()}};
    p.run(ALL_CLASSES);
    EXPECT_FALSE(p.point_data->has_points());
    p.point_data->save_las(path);
    EXPECT_THAT(capture.text(), HasSubstr("WARNING! Number of points differs"));
    std::vector<int> classes;
    for (const LasPoint& pt : readAll(path))
        classes.push_back(pt.classification);
    EXPECT_THAT(classes, ElementsAre(1, 2, 6));
}

TEST_F(LasFiles, ControllerPassesLasErrorsAndKeepsClassesThroughAnEmptyRun)
{
    const std::string bad = file("bad.las");
    std::ofstream(bad, std::ios::binary) << "not a LAS file at all";
    const std::string in = writeSmall("in.las", {1, 2, 6, 7}, {{1, 1}, {1, 2}, {2, 2}, {1, 1}});
    CoutCapture quiet;
    Calssification_Controll c;
    EXPECT_THAT([&] { c.las_load(bad); },
                ::testing::ThrowsMessage<std::runtime_error>(HasSubstr(bad)));
    c.las_load(in);
    c.run(INVALID);
    c.las_save(file("out.las"));
    std::vector<int> classes;
    for (const LasPoint& p : readAll(file("out.las")))
        classes.push_back(p.classification);
    EXPECT_THAT(classes, ElementsAre(1, 2, 6, 7));
}
