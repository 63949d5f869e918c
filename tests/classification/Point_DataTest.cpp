#include "classification/Point_Data.h"

#include "CoutCapture.h"
#include "pipeline/Classification_GPU_Data.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <stdexcept>

using ::testing::ElementsAre;

namespace {

struct Cloud {
    std::vector<float> xyz;
    std::vector<ClassCode> classes;
    std::unique_ptr<bool[]> last;

    Cloud(std::vector<float> coordinates, std::vector<ClassCode> cls, std::vector<unsigned char> flags)
        : xyz(std::move(coordinates)), classes(std::move(cls)), last(new bool[flags.size()])
    {
        // Flag bytes other than 0 and 1 come from callers that fill the array as bytes.
        std::memcpy(last.get(), flags.data(), flags.size());
    }
    int count() const { return static_cast<int>(classes.size()); }
};

} // namespace

TEST(PointDataLoad, CentresOnTheBoundingBoxAndKeepsClassesAndFlags)
{
    Point_Data data;
    Cloud cloud({0, 0, 0, 10, 20, 2, 4, 6, 1}, {2, 65533, 300}, {1, 0, 2});
    data.loadBufferData(cloud.xyz.data(), cloud.classes.data(), cloud.last.get(), cloud.count());

    const auto points = data.context().get_points();
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].x, -5);
    EXPECT_EQ(points[0].y, -10);
    EXPECT_EQ(points[0].z, -1);
    EXPECT_EQ(points[1].x, 5);
    EXPECT_EQ(points[1].y, 10);
    EXPECT_EQ(points[1].z, 1);
    EXPECT_EQ(points[2].x, -1);
    EXPECT_EQ(points[2].y, -4);
    EXPECT_EQ(points[2].z, 0);
    EXPECT_EQ(points[1].class_idx, 65533); // all 16 bits: no sign taken from the top one
    EXPECT_EQ(points[2].class_idx, 300);
    EXPECT_EQ(points[0].is_last, 1);
    EXPECT_EQ(points[1].is_last, 0);
    EXPECT_EQ(points[2].is_last, 0);      // only a byte of 1 counts
    EXPECT_EQ(points[0].nx, 0);
    EXPECT_THAT(data.bounds, ElementsAre(0, 10, 0, 20, 0, 2));
    EXPECT_TRUE(data.has_points());
    std::vector<ClassCode> out(3);
    data.saveClassesToBuffer(out.data(), 3);
    EXPECT_THAT(out, ElementsAre(2, 65533, 300)) << "the same 16 bits back";
}

TEST(PointDataLoad, EqualPointsAllLandOnTheOrigin)
{
    Point_Data data;
    Cloud cloud({637012.24f, 849028.31f, 431.66f, 637012.24f, 849028.31f, 431.66f}, {1, 1}, {1, 1});
    data.loadBufferData(cloud.xyz.data(), cloud.classes.data(), cloud.last.get(), 2);
    for (const CF_Point& p : data.context().get_points()) {
        EXPECT_EQ(p.x, 0);
        EXPECT_EQ(p.y, 0);
        EXPECT_EQ(p.z, 0);
    }
}

TEST(PointDataLoad, SecondLoadReplacesTheFirst)
{
    Point_Data data;
    Cloud a({0, 0, 0, 1, 1, 1}, {2, 2}, {1, 1});
    Cloud b({5, 5, 5}, {6}, {0});
    data.loadBufferData(a.xyz.data(), a.classes.data(), a.last.get(), a.count());
    data.loadBufferData(b.xyz.data(), b.classes.data(), b.last.get(), b.count());
    ASSERT_EQ(data.held_points(), 1);
    EXPECT_EQ(data.context().get_points()[0].class_idx, 6);
}

// The records of a load take the place of the earlier ones in the same memory: nothing of
// those (normals, height indexes, classes, flags) may show through.
TEST(PointDataLoad, ANewLoadKeepsNothingOfTheRecordsItReplaces)
{
    Point_Data data;
    std::vector<CF_Point> earlier(2);
    for (CF_Point& p : earlier) {
        p.nx = 0.6;
        p.ny = 0.8;
        p.nz = 1.0;
        p.hindex = 0.5f;
        p.class_idx = 9;
        p.is_last = 1;
    }
    data.context().load_points(earlier.data(), 2);
    Cloud b({0, 0, 0, 2, 2, 2}, {2, 3}, {0, 0});
    data.loadBufferData(b.xyz.data(), b.classes.data(), b.last.get(), b.count());
    const auto points = data.context().get_points();
    ASSERT_EQ(points.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(points[i].nx, 0);
        EXPECT_EQ(points[i].ny, 0);
        EXPECT_EQ(points[i].nz, 0);
        EXPECT_EQ(points[i].hindex, 0.0f);
        EXPECT_EQ(points[i].class_idx, 2 + i);
        EXPECT_EQ(points[i].is_last, 0);
        EXPECT_EQ(points[i].x, i == 0 ? -1 : 1);
    }
}

// Grids are sized from the coordinates: a NaN or an infinity anywhere refuses the whole load,
// and a refused load leaves nothing of an earlier one to classify.
TEST(PointDataLoad, NonFiniteCoordinatesAreRefusedAndLeaveNoPoints)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        std::vector<float> xyz;
        const char* point;
    };
    const Case cases[] = {
        {"NaN y of the first point", {0, nan, 0, 1, 1, 1}, "point 0 "},
        {"infinite x", {0, 0, 0, inf, 1, 1}, "point 1 "},
        {"minus infinite z", {0, 0, 0, 1, 1, -inf}, "point 1 "},
        // Large enough to be looked at in slices on several threads: the first bad point is
        // named, though a later slice has one too.
        {"two in a large cloud", [&] {
             std::vector<float> xyz(3 * 200000, 1.0f);
             xyz[3 * 150000] = nan;
             xyz[3 * 70001 + 2] = inf;
             return xyz;
         }(), "point 70001 "},
    };
    for (const Case& c : cases) {
        Point_Data data;
        data.context().set_cpu_threads(4);
        Cloud before({0, 0, 0, 4, 4, 4}, {2, 2}, {1, 1});
        data.loadBufferData(before.xyz.data(), before.classes.data(), before.last.get(), before.count());
        const int n = static_cast<int>(c.xyz.size() / 3);
        Cloud cloud(c.xyz, std::vector<ClassCode>(n, 1), std::vector<unsigned char>(n, 1));
        EXPECT_THAT([&] { data.loadBufferData(cloud.xyz.data(), cloud.classes.data(), cloud.last.get(), n); },
                    ::testing::ThrowsMessage<std::invalid_argument>(::testing::AllOf(
                        ::testing::HasSubstr(c.point), ::testing::HasSubstr("not a finite number"))))
            << c.name;
        EXPECT_FALSE(data.has_points()) << c.name;
        EXPECT_FALSE(data.context().is_data_loaded()) << c.name;
        EXPECT_EQ(data.held_points(), 0) << c.name;
    }
}

TEST(PointDataSave, ReturnsTheClassesOnlyForTheMatchingCount)
{
    Point_Data data;
    Cloud cloud({0, 0, 0, 1, 1, 1, 2, 2, 2}, {1, 2, 7}, {1, 1, 1});
    data.loadBufferData(cloud.xyz.data(), cloud.classes.data(), cloud.last.get(), 3);

    std::vector<ClassCode> out{9, 9, 9, 9};
    {
        CoutCapture capture;
        data.saveClassesToBuffer(out.data(), 4);
        EXPECT_EQ(capture.text(), "Unexpected loss of data, point classes can't be saved \n");
    }
    EXPECT_THAT(out, ElementsAre(9, 9, 9, 9));

    CoutCapture capture;
    data.saveClassesToBuffer(out.data(), 3);
    EXPECT_THAT(out, ElementsAre(1, 2, 7, 9));
    EXPECT_EQ(capture.text(), "");
}

TEST(PointDataSave, EmptyLoadAndEmptySaveSayNothing)
{
    Point_Data data;
    CoutCapture capture;
    data.loadBufferData(nullptr, nullptr, nullptr, 0);
    data.saveClassesToBuffer(nullptr, 0);
    EXPECT_FALSE(data.has_points());
    EXPECT_EQ(capture.text(), "");
}

TEST(PointDataClear, DropsThePointsAndTheLoadedMark)
{
    Point_Data data;
    Cloud cloud({0, 0, 0}, {2}, {1});
    data.loadBufferData(cloud.xyz.data(), cloud.classes.data(), cloud.last.get(), 1);
    data.clear();
    EXPECT_FALSE(data.context().is_data_loaded());
    EXPECT_FALSE(data.has_points());
    EXPECT_EQ(data.held_points(), 0);

    CoutCapture capture;
    data.computeNormals(10, 11, 13);
    EXPECT_EQ(capture.text(), "ERROR! Data not loaded! \n");
}

TEST(PointDataMessages, LabelBlankValue)
{
    Point_Data data;
    CoutCapture capture;
    data.print_label("Header Loaded", 1);
    data.print_count("Loading point ... ", 1000000, 2);
    data.print_value("Offset X: ", 12.5);
    data.print_message("Reading file:", "a.las", 1);
    EXPECT_EQ(capture.text(),
              "Header Loaded \nLoading point ...  1000000\nOffset X:  12.5\nReading file: a.las\n");
}
