// Real LAS and LAZ files read through both programs' paths: the converter's LAS reader (the
// points its outputs are written from) and the viewer's conversion source (the points its cache
// is built from) give every record the same coordinates, intensity, colour, class and last-return
// flag, in the same order.
#include "PointsConversion/detail/LasPointSource.h"

#include "cindrel/lasCloudReader.h"
#include "pointread/LasPointValues.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct LasFile {
    const char* name;
    const char* path; // under the shared data folder
};

const LasFile kFiles[] = {
    {"Format3Autzen", "las/pdal-autzen-point-format-3.las"},
    {"ColourAndTime", "las/lazperf-point-color-time.las"},
    {"ColourCompressed", "las/lazperf-point-color.las.laz"},
    {"Format6Compressed", "las/lazperf-point-time-1.4.las.laz"},
    {"Las14WithExtendedRecords", "las/laspy-1_4_w_evlr.las"},
    {"ExtraBytes", "las/lazperf-extrabytes.laz"},
};

// What both paths hand on of a point.
struct Read {
    double x, y, z;
    float intensity;
    quint16 red, green, blue, cls;
    int isLast; // 1 or 0; -1 where the converter's point cannot tell (more than 7 returns)
    bool operator==(const Read&) const = default;
};

std::vector<Read> readByConverter(const QString& path)
{
    std::vector<Read> points;
    lasCloudReader reader;
    EXPECT_TRUE(reader.openFile(path)) << reader.errorText().toStdString();
    std::vector<CCPoint> block;
    bool more = true;
    while (more) {
        more = reader.blockRead(10000, block);
        for (const CCPoint& p : block) {
            const LasPointValues::SCached v = LasPointValues::cached(p);
            // Format 3 counts returns to 7: a record of more returns is clamped (and said by the
            // outputs' account), its last return no longer told.
            const int isLast = p.changed & CCPoint::kReturnsClamped ? -1 : int(p.returnNumber == p.numberOfReturns);
            points.push_back({v.x, v.y, v.z, v.intensity, v.red, v.green, v.blue, v.cls, isLast});
        }
    }
    EXPECT_TRUE(reader.errorText().isEmpty()) << reader.errorText().toStdString();
    return points;
}

std::vector<Read> readByViewer(const QString& path)
{
    std::vector<Read> points;
    LasPointSource source(path);
    source.start();
    while (const SSourceBlock* block = source.next())
        for (const SSourcePoint& p : block->points)
            points.push_back({p.x, p.y, p.z, p.intensity, p.red, p.green, p.blue, p.classification, int(p.isLast)});
    source.finish();
    return points;
}

class LasReadingOfBothPrograms : public ::testing::TestWithParam<LasFile> {};

TEST_P(LasReadingOfBothPrograms, GiveTheSameValuesOfEveryRecord)
{
    VX_REQUIRE_SHARED_DATA();
    const auto file = vxtest::sharedFile(GetParam().path);
    if (!std::filesystem::exists(file))
        GTEST_SKIP() << file << " not found";
    const QString path = QString::fromStdString(file.string());
    const std::vector<Read> converter = readByConverter(path);
    const std::vector<Read> viewer = readByViewer(path);
    ASSERT_FALSE(converter.empty());
    ASSERT_EQ(converter.size(), viewer.size());
    for (std::size_t i = 0; i < converter.size(); ++i) {
        Read c = converter[i];
        const Read& v = viewer[i];
        if (c.isLast < 0)
            c.isLast = v.isLast;
        ASSERT_EQ(c, v) << "record " << i << ": (" << c.x << ", " << c.y << ", " << c.z << ") i " << c.intensity
                        << " rgb " << c.red << "/" << c.green << "/" << c.blue << " class " << c.cls
                        << " against (" << v.x << ", " << v.y << ", " << v.z << ") i " << v.intensity << " rgb "
                        << v.red << "/" << v.green << "/" << v.blue << " class " << v.cls;
    }
}

INSTANTIATE_TEST_SUITE_P(RealFiles, LasReadingOfBothPrograms, ::testing::ValuesIn(kFiles),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
