// The cube cache output: every file read back by the cube-cache layout (cube headers,
// portions, summary, class list, header copy), through the built program.
#include "CindrelFixtures.h"

#include "cindrel/cacheWriter.h"
#include "fileio/ClassCode.h"
#include "PointsInternal/CacheBoxFile.h"
#include "PointsInternal/ClassesFile.h"
#include "support/JunkFirstRecords.h"
#include "support/KilledAtWriterStep.h"
#include "support/TestData.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <tuple>

using namespace cindreltest;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// One point of a cube file, in absolute coordinates.
struct CubePoint {
    double x, y, z;
    int r, g, b, a;
    float intensity;
    ClassCode cls;
    auto key() const { return std::make_tuple(x, y, z, r, g, b, a, intensity, cls); }
    bool operator<(const CubePoint& o) const { return key() < o.key(); }
};

struct Cube {
    quint8 flags[3];
    qint32 portionSize;
    double box[6]; // x min, x max, y min, y max, z min, z max
    double origin[3];
    std::vector<CubePoint> points;
};

// Reads a cube file by the layout: 79-byte header, then portions of up to 32768 points,
// each as arrays of coordinates, colours, intensities and classes.
Cube readCube(const QString& path)
{
    const QByteArray bytes = readFile(path);
    Cube cube{};
    QDataStream in(bytes);
    in.setByteOrder(QDataStream::LittleEndian);
    in.setFloatingPointPrecision(QDataStream::DoublePrecision);
    in >> cube.flags[0] >> cube.flags[1] >> cube.flags[2] >> cube.portionSize;
    for (double& v : cube.box)
        in >> v;
    for (double& v : cube.origin)
        in >> v;
    EXPECT_EQ(bytes.size() >= 79 && (bytes.size() - 79) % 22 == 0, true) << path.toStdString();
    qint64 left = (bytes.size() - 79) / 22;
    while (left > 0) {
        const int n = int(std::min<qint64>(left, cube.portionSize));
        std::vector<float> xyz(3 * n), intens(n);
        std::vector<quint8> rgba(4 * n);
        std::vector<quint16> cls(n);
        in.setFloatingPointPrecision(QDataStream::SinglePrecision);
        for (float& v : xyz)
            in >> v;
        for (quint8& v : rgba)
            in >> v;
        for (float& v : intens)
            in >> v;
        for (quint16& v : cls)
            in >> v;
        for (int i = 0; i < n; ++i)
            cube.points.push_back({cube.origin[0] + xyz[3 * i], cube.origin[1] + xyz[3 * i + 1],
                                   cube.origin[2] + xyz[3 * i + 2], rgba[4 * i], rgba[4 * i + 1],
                                   rgba[4 * i + 2], rgba[4 * i + 3], intens[i], cls[i]});
        left -= n;
    }
    EXPECT_EQ(in.status(), QDataStream::Ok);
    return cube;
}

// `inBoxes`: each point is checked to lie in its cube's box.
std::vector<CubePoint> readAllCubes(const QString& folder, const QString& name, int* cubeCount, bool inBoxes = true)
{
    std::vector<CubePoint> all;
    const QStringList cubes = QDir(folder).entryList({name + "_*.cache"}, QDir::Files);
    *cubeCount = int(cubes.size());
    for (const QString& file : cubes) {
        const Cube c = readCube(folder + "/" + file);
        EXPECT_EQ(c.flags[0], 1);
        EXPECT_EQ(c.flags[1], 1);
        EXPECT_EQ(c.flags[2], 1);
        EXPECT_EQ(c.portionSize, 32768);
        for (const CubePoint& p : c.points) {
            all.push_back(p);
            if (!inBoxes)
                continue;
            // Every point lies in its cube's box (floats relative to the origin: a tolerance).
            EXPECT_GE(p.x, c.box[0] - 1e-3);
            EXPECT_LE(p.x, c.box[1] + 1e-3);
            EXPECT_GE(p.y, c.box[2] - 1e-3);
            EXPECT_LE(p.y, c.box[3] + 1e-3);
            EXPECT_GE(p.z, c.box[4] - 1e-3);
            EXPECT_LE(p.z, c.box[5] + 1e-3);
        }
    }
    std::sort(all.begin(), all.end());
    return all;
}

TEST(CacheWriter, WritesCubesSummaryClassListAndHeaderCopy)
{
    QTemporaryDir dir(scratchTemplate());
    const QByteArray text = "1000.5 2000.25 10 7 10 20 30 2\n"
                            "1003.5 2001.25 12 9 40 50 60 5\n"
                            "1001.5 2004.25 11 3 70 80 90 2\n";
    writeFile(dir.filePath("a.txt"), text);
    // 16-bit colours keep their high byte.
    writeLas(dir.filePath("b.las"), {lasPoint(1002, 2003, 15, 100, 6, 0x1200, 0x3400, 0x5600)});
    // Files of an earlier cache go or are replaced; the user's files that merely share the
    // prefix stay.
    writeFile(dir.filePath("site_7_7_7.cache"), "old");
    writeFile(dir.filePath("site_0_0_0.cache"), "old");
    writeFile(dir.filePath("site.box"), "old");
    writeFile(dir.filePath("site.hdr"), "old");
    writeFile(dir.filePath("site_plan.dwg"), "mine");

    // The progress of every cube is a debug line: asked for here.
    const ProgramRun run = runCindrel(
        {"-i", dir.filePath("a.txt"), dir.filePath("b.las"), "-o", dir.filePath("site.cache")},
        QStringLiteral("vexal.conversion.debug=true"));
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("site_7_7_7.cache")));
    EXPECT_EQ(readFile(dir.filePath("site_plan.dwg")), QByteArray("mine"));
    EXPECT_THAT(run.err.toStdString(), HasSubstr(dir.filePath("site").toStdString() + " [2/2 - 1/"));

    int cubeCount = 0;
    const std::vector<CubePoint> points = readAllCubes(dir.path(), "site", &cubeCount);
    EXPECT_GE(cubeCount, 1);
    ASSERT_EQ(points.size(), 4u);
    const auto near = [](const CubePoint& p, double x, double y, double z) {
        return std::fabs(p.x - x) < 1e-3 && std::fabs(p.y - y) < 1e-3 && std::fabs(p.z - z) < 1e-3;
    };
    EXPECT_TRUE(near(points[0], 1000.5, 2000.25, 10));
    EXPECT_EQ(std::make_tuple(points[0].r, points[0].g, points[0].b, points[0].a),
              std::make_tuple(10, 20, 30, 255));
    EXPECT_EQ(points[0].intensity, 7.0f);
    EXPECT_EQ(points[0].cls, 2);
    EXPECT_TRUE(near(points[2], 1002, 2003, 15));
    EXPECT_EQ(std::make_tuple(points[2].r, points[2].g, points[2].b), std::make_tuple(0x12, 0x34, 0x56));
    EXPECT_EQ(points[2].cls, 6);
    EXPECT_TRUE(near(points[3], 1003.5, 2001.25, 12));

    const auto box = CacheBoxFile::read(dir.filePath("site.box"));
    ASSERT_TRUE(box);
    EXPECT_EQ(QFile(dir.filePath("site.box")).size(), 112);
    EXPECT_EQ(box->pointsCount, 4);
    EXPECT_DOUBLE_EQ(box->bbox.m_XMin, 1000.5);
    EXPECT_DOUBLE_EQ(box->bbox.m_XMax, 1003.5);
    EXPECT_DOUBLE_EQ(box->bbox.m_YMax, 2004.25);
    EXPECT_DOUBLE_EQ(box->bbox.m_ZMin, 10);
    EXPECT_DOUBLE_EQ(box->bbox.m_ZMax, 15);
    EXPECT_EQ(box->maxIntensity, 100.0f);
    EXPECT_DOUBLE_EQ(box->origin.x, 1000.5); // the first point
    EXPECT_DOUBLE_EQ(box->origin.y, 2000.25);
    EXPECT_DOUBLE_EQ(box->minZ, 10);
    EXPECT_DOUBLE_EQ(box->maxZ, 15);
    EXPECT_DOUBLE_EQ(box->cubeSize, 5.0); // below 500,000 points: the largest extent

    const QByteArray classList = readFile(dir.filePath("site.classList"));
    EXPECT_EQ(ClassesFile::decode(classList), QVector<int>({2, 5, 6}));

    const QByteArray hdr = readFile(dir.filePath("site.hdr"));
    ASSERT_EQ(hdr.size(), 512);
    EXPECT_EQ(hdr.left(text.size()), text);
    EXPECT_EQ(hdr.mid(text.size()), QByteArray(512 - text.size(), '\0'));
}

// Colours without red are colours (the viewer's rule): only a survey whose red, green and blue
// are 0 on every point is cached grey.
TEST(CacheWriter, ColoursWithoutRedGreyWithoutAnyFlatCloudAndNothingToStore)
{
    QTemporaryDir dir(scratchTemplate());
    writeFile(dir.filePath("flat.txt"), "1 1 5 1 0 9 9\n2 3 5 1 0 8 8\n");
    ProgramRun run = runCindrel({"-i", dir.filePath("flat.txt"), "-o", dir.filePath("flat.cache")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_THAT(run.err.toStdString(), HasSubstr(QStringLiteral("WARNING: %1: range is too small on z (5 to 5)").arg(dir.filePath("flat.cache")).toStdString()));
    int cubeCount = 0;
    auto points = readAllCubes(dir.path(), "flat", &cubeCount);
    ASSERT_EQ(points.size(), 2u);
    for (const CubePoint& p : points)
        EXPECT_TRUE(std::make_tuple(p.r, p.g, p.b) == std::make_tuple(0, 9, 9)
                    || std::make_tuple(p.r, p.g, p.b) == std::make_tuple(0, 8, 8))
            << int(p.r) << " " << int(p.g) << " " << int(p.b);

    writeFile(dir.filePath("dark.txt"), "1 1 5 1 0 0 0\n2 3 6 1 0 0 0\n");
    run = runCindrel({"-i", dir.filePath("dark.txt"), "-o", dir.filePath("dark.cache")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    points = readAllCubes(dir.path(), "dark", &cubeCount);
    ASSERT_EQ(points.size(), 2u);
    for (const CubePoint& p : points)
        EXPECT_EQ(std::make_tuple(p.r, p.g, p.b), std::make_tuple(126, 126, 126));

    // No point at all: no cache, and the run fails.
    writeFile(dir.filePath("empty.txt"), "x y z\n");
    run = runCindrel({"-i", dir.filePath("empty.txt"), "-o", dir.filePath("empty.cache")});
    EXPECT_EQ(run.exitCode, 3);
    EXPECT_THAT(run.err.toStdString(), HasSubstr("no point could be read"));
    EXPECT_TRUE(QDir(dir.path()).entryList({"empty*"}, QDir::Files).contains("empty.txt"));
    EXPECT_EQ(QDir(dir.path()).entryList({"empty*"}, QDir::Files).size(), 1);
}

TEST(CacheWriter, CubeEdgeByPointCount)
{
    EXPECT_DOUBLE_EQ(cacheWriter::cubeSizeFor(499999, 100, 50, 10), 100);
    EXPECT_DOUBLE_EQ(cacheWriter::cubeSizeFor(500000, 100, 50, 10), 50);
    EXPECT_DOUBLE_EQ(cacheWriter::cubeSizeFor(5000000, 100, 50, 10), std::cbrt(1000.0));
    // A flat survey of millions of points: the volume is 0, the area decides.
    EXPECT_DOUBLE_EQ(cacheWriter::cubeSizeFor(6000000, 100, 50, 0), std::sqrt(100.0));
    EXPECT_DOUBLE_EQ(cacheWriter::cubeSizeFor(1, 0, 0, 0), 1.0);
    EXPECT_EQ(cacheWriter::baseName("/out/site.part.cache"), "/out/site.part");
    EXPECT_EQ(cacheWriter::baseName("/out/*.cache"), "/out/*");
    EXPECT_EQ(cacheWriter::baseName("/out/.cache"), "/out/.cache");
}

TEST(CacheWriter, PointCountsBeyond32Bits)
{
    // The count of the first pass and the summary hold 64-bit numbers.
    SCacheBox box;
    box.pointsCount = 5000000000LL;
    const auto back = CacheBoxFile::decode(CacheBoxFile::encode(box));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pointsCount, 5000000000LL);
}

} // namespace

TEST(CacheWriter, HeaderCopyIsWrittenOnlyOnceEveryCubeIsShuffled)
{
    // A cube is cut back to its header while it is shuffled: a run killed then must not
    // leave the header copy that makes the cache look whole.
    QTemporaryDir dir(scratchTemplate());
    writeFile(dir.filePath("a.txt"), "1 1 1 5\n2 2 2 6\n3 3 3 7\n");
    cacheWriter writer;
    int shuffleSteps = 0;
    int stepsWithHeaderCopy = 0;
    QObject::connect(&writer, &writeWorker::status, [&](const QString&, const QString& status) {
        if (!status.startsWith("[2/2"))
            return;
        ++shuffleSteps;
        stepsWithHeaderCopy += QFile::exists(dir.filePath("site.hdr")) ? 1 : 0;
    });
    writer.convert(dir.filePath("site.cache"), {dir.filePath("a.txt")}, {});
    EXPECT_FALSE(writer.hasFailed());
    EXPECT_GE(shuffleSteps, 1);
    EXPECT_EQ(stepsWithHeaderCopy, 0);
    EXPECT_EQ(readFile(dir.filePath("site.hdr")).size(), 512);
}

// The cubes are built several at once (each cube on one thread, its points in the order read)
// and shuffled several at once, each from the seed and its place: the cache's bytes are the same
// for one thread, for several, and from one run to the next.
TEST(CacheWriter, CacheBytesAreTheSameWhateverTheBuildAndShuffleThreads)
{
    QTemporaryDir dir(scratchTemplate());
    // The first point in the middle: the cubes around it split the survey into eight.
    std::vector<LasPoint> points{lasPoint(1050, 2050, 50, 1, 2)};
    for (int i = 0; i < 20000; ++i)
        points.push_back(lasPoint(1000 + (i * 37) % 100, 2000 + (i * 53) % 100, (i * 11) % 100, i % 4000,
                                  2 + i % 4, (i * 7) % 65536, (i * 13) % 65536, (i * 17) % 65536));
    writeLas(dir.filePath("survey.las"), points);

    const auto cacheFiles = [&](const QString& name, int threads, int buildThreads) {
        cacheWriter writer;
        writer.setShuffleThreads(threads);
        writer.setBuildThreads(buildThreads);
        writer.convert(dir.filePath(name + ".cache"), {dir.filePath("survey.las")}, {});
        EXPECT_FALSE(writer.hasFailed()) << name.toStdString();
        std::map<QString, QByteArray> files;
        for (const QString& file : QDir(dir.path()).entryList({name + "*"}, QDir::Files))
            files[file.mid(name.size())] = readFile(dir.filePath(file));
        return files;
    };
    const auto one = cacheFiles("one", 1, 1);
    const auto four = cacheFiles("four", 4, 4);
    const auto again = cacheFiles("again", 4, 3);
    EXPECT_GE(std::count_if(one.begin(), one.end(), [](const auto& f) { return f.first.endsWith(".cache"); }), 4);
    EXPECT_EQ(one.size(), four.size());
    for (const auto& [suffix, bytes] : one) {
        ASSERT_TRUE(four.count(suffix)) << suffix.toStdString();
        EXPECT_EQ(bytes, four.at(suffix)) << suffix.toStdString();
        EXPECT_EQ(bytes, again.at(suffix)) << suffix.toStdString();
    }
}

// One cube that cannot be written, on one of several build threads: the run fails naming it,
// and the earlier cache of the name stays as it was.
TEST(CacheWriter, CubeThatCannotBeWrittenOnOneBuildThreadFailsTheRunAndKeepsTheEarlierCache)
{
    QTemporaryDir dir(scratchTemplate());
    std::vector<LasPoint> points{lasPoint(1050, 2050, 50, 1, 2)};
    for (int i = 0; i < 20000; ++i)
        points.push_back(lasPoint(1000 + (i * 37) % 100, 2000 + (i * 53) % 100, (i * 11) % 100, i % 4000, 2));
    writeLas(dir.filePath("survey.las"), points);
    {
        cacheWriter earlier;
        earlier.convert(dir.filePath("site.cache"), {dir.filePath("survey.las")}, {});
        ASSERT_FALSE(earlier.hasFailed());
    }
    std::map<QString, QByteArray> before;
    for (const QString& file : QDir(dir.path()).entryList({"site*"}, QDir::Files))
        before[file] = readFile(dir.filePath(file));
    ASSERT_GE(before.size(), 7u);

    // A folder where the work file of one cube would go: that cube cannot be opened.
    const QString cube = QDir(dir.path()).entryList({"site_*.cache"}, QDir::Files).last();
    QString blocked;
    cacheWriter writer;
    writer.setBuildThreads(4);
    writer.setWorkFolderReady([&](const QString& workBase) {
        blocked = workBase + cube.mid(4);
        ASSERT_TRUE(QDir().mkpath(blocked));
    });
    QStringList errors;
    QObject::connect(&writer, &writeWorker::error, [&](const QString&, const QString& text) { errors << text; });
    writer.convert(dir.filePath("site.cache"), {dir.filePath("survey.las")}, {});
    EXPECT_TRUE(writer.hasFailed());
    ASSERT_FALSE(blocked.isEmpty());
    EXPECT_THAT(errors.join('\n').toStdString(), HasSubstr(QFileInfo(blocked).fileName().toStdString()));
    std::map<QString, QByteArray> after;
    for (const QString& file : QDir(dir.path()).entryList({"site*"}, QDir::Files))
        after[file] = readFile(dir.filePath(file));
    EXPECT_EQ(after, before);
    // The work folder, kept by the folder in it, is the next conversion's to remove once that
    // folder is gone.
    QDir().rmdir(blocked);
    cacheWriter again;
    again.convert(dir.filePath("site.cache"), {dir.filePath("survey.las")}, {});
    EXPECT_FALSE(again.hasFailed());
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).filter("site").size(),
              before.size());
}

namespace {

// Every entry of `folder` whose name holds `name` (hidden ones too: a work folder or a temporary
// left behind), with the bytes of the files; folders are marked as such.
std::map<QString, QByteArray> entriesOf(const QString& folder, const QString& name)
{
    std::map<QString, QByteArray> entries;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                             | QDir::NoDotAndDotDot))
        if (info.fileName().contains(name))
            entries[info.fileName()] =
                info.isDir() || info.isSymLink() ? QByteArray("<not a file>") : readFile(info.filePath());
    return entries;
}

std::string namesOf(const std::map<QString, QByteArray>& entries)
{
    std::string names;
    for (const auto& [name, bytes] : entries)
        names += name.toStdString() + " (" + std::to_string(bytes.size()) + ") ";
    return names;
}

void layEntries(const QString& folder, const QString& name, const std::map<QString, QByteArray>& entries)
{
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                             | QDir::NoDotAndDotDot))
        if (info.fileName().contains(name))
            info.isDir() ? QDir(info.filePath()).removeRecursively() : QFile::remove(info.filePath());
    for (const auto& [file, bytes] : entries)
        writeFile(folder + "/" + file, bytes);
}

// Converts `inputs` to `output` in a child process killed at the `step`-th step of the file
// writer (a companion's temporary made, written, synced; a cube synced; the set's record
// written; one file renamed into place). True when it was killed, false when it ended first.
bool conversionKilledAt(const QString& output, const QStringList& inputs, int step)
{
    return vxtest::killedAtWriterStep(step, [&] {
        cacheWriter writer;
        writer.convert(output, inputs, {});
        return !writer.hasFailed();
    });
}

} // namespace

// A conversion killed at any step of replacing an earlier cache leaves the earlier cache or the
// new one whole, cubes and companions alike, once the next conversion of the name has begun
// (even one that then fails); the earlier cache's cubes that the new one lacks go with the new
// one, and nothing of the killed conversion is left behind.
TEST(CacheWriter, AKillAtEveryStepOfTheReplacementLeavesTheEarlierOrTheNewCacheWhole)
{
    QTemporaryDir dir(scratchTemplate());
    std::vector<LasPoint> points;
    for (int i = 0; i < 3000; ++i)
        points.push_back(lasPoint(1000 + (i * 37) % 100, 2000 + (i * 53) % 100, 300 + (i * 11) % 100, i % 4000,
                                  2 + i % 4, (i * 7) % 256 << 8, (i * 13) % 256 << 8, (i * 17) % 256 << 8));
    writeLas(dir.filePath("earlier.las"), points);
    // Spread three times as wide: larger cubes, fewer of them.
    std::vector<LasPoint> wide;
    for (const LasPoint& p : points)
        wide.push_back(
            lasPoint(1000 + 3 * (p.x - 1000), p.y, p.z, p.intensity, p.classification, p.red, p.green, p.blue));
    writeLas(dir.filePath("new.las"), wide);
    writeFile(dir.filePath("site_plan.dwg"), "the user's");
    const QString site = dir.filePath("site.cache");
    const auto convert = [&](const QString& input) {
        cacheWriter writer;
        writer.convert(site, {dir.filePath(input)}, {});
        return !writer.hasFailed();
    };
    ASSERT_TRUE(convert("new.las"));
    const std::map<QString, QByteArray> after = entriesOf(dir.path(), "site");
    ASSERT_TRUE(convert("earlier.las"));
    const std::map<QString, QByteArray> earlier = entriesOf(dir.path(), "site");
    std::set<QString> stale;
    for (const auto& [name, bytes] : earlier)
        if (!after.count(name))
            stale.insert(name);
    ASSERT_FALSE(stale.empty()) << "the earlier cache has cubes the new one lacks: " << namesOf(earlier) << " / "
                                << namesOf(after);

    vxtest::KillOutcomes outcomes;
    int step = 0;
    for (;; ++step) {
        SCOPED_TRACE("killed at step " + std::to_string(step));
        layEntries(dir.path(), "site", earlier);
        if (!conversionKilledAt(site, {dir.filePath("new.las")}, step))
            break;
        // A conversion that fails (an input is missing) once it has begun.
        EXPECT_FALSE(convert("missing.las"));
        const std::map<QString, QByteArray> seen = entriesOf(dir.path(), "site");
        outcomes.count(seen, earlier, after, "cache", [&] { return namesOf(seen); });
        ASSERT_TRUE(convert("new.las"));
        EXPECT_TRUE(entriesOf(dir.path(), "site") == after) << namesOf(entriesOf(dir.path(), "site"));
    }
    EXPECT_GE(step, 8);
    EXPECT_GT(outcomes.keptEarlier, 0);
    EXPECT_GT(outcomes.madeNew, 0);
}

// The headers stand in for the first pass when they tell what it would find; when the points
// hold something else (wrong bounds, 8-bit colours, no red, no colour at all) the first pass
// runs after all. Either way the cache is the one two passes make.
TEST(CacheWriter, CacheFromTheHeadersIsTheCacheOfTwoPasses)
{
    QTemporaryDir dir(scratchTemplate());
    const auto survey = [](int colourScale, bool red) {
        std::vector<LasPoint> points;
        for (int i = 0; i < 5000; ++i)
            points.push_back(lasPoint(1000 + (i * 37) % 100, 2000 + (i * 53) % 100, (i * 11) % 100, i % 4000,
                                      2 + i % 4, red ? (i * 7) % 256 * colourScale : 0, (i * 13) % 256 * colourScale,
                                      (i * 17) % 256 * colourScale));
        return points;
    };
    const auto zeroBounds = [](const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(179); // max x, min x, max y, min y, max z, min z
        f.write(QByteArray(48, '\0'));
    };
    writeLas(dir.filePath("wide.las"), survey(256, true));
    writeLas(dir.filePath("zero.las"), survey(256, true));
    zeroBounds(dir.filePath("zero.las"));
    // Bounds rounded between the coordinate steps, as real surveys' often are.
    writeLas(dir.filePath("rounded.las"), survey(256, true));
    {
        QFile f(dir.filePath("rounded.las"));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(179);
        const double bounds[6] = {1099.004, 999.996, 2099.0, 2000.0, 99.0, 0.0};
        f.write(reinterpret_cast<const char*>(bounds), sizeof bounds);
    }
    writeLas(dir.filePath("narrow.las"), survey(1, true));
    writeLas(dir.filePath("nored.las"), survey(256, false));
    writeLas(dir.filePath("plain.las"), survey(256, true), 1);
    const std::vector<QStringList> cases{{"wide.las"}, {"zero.las"}, {"rounded.las"}, {"narrow.las"}, {"nored.las"},
                                         {"plain.las"}, {"wide.las", "narrow.las"}};
    int n = 0;
    for (const QStringList& inputs : cases) {
        SCOPED_TRACE(inputs.join(' ').toStdString());
        QStringList paths;
        for (const QString& input : inputs)
            paths << dir.filePath(input);
        std::map<QString, QByteArray> caches[2];
        for (const bool fromHeaders : {true, false}) {
            const QString name = QStringLiteral("run%1x").arg(n++);
            cacheWriter writer;
            writer.setFirstPassFromHeaders(fromHeaders);
            writer.convert(dir.filePath(name + ".cache"), paths, {});
            EXPECT_FALSE(writer.hasFailed());
            for (const QString& file : QDir(dir.path()).entryList({name + "*"}, QDir::Files))
                caches[fromHeaders][file.mid(name.size())] = readFile(dir.filePath(file));
        }
        EXPECT_GE(caches[0].size(), 4u);
        EXPECT_EQ(caches[0], caches[1]);
    }
}

namespace {

// An airborne survey of point format 3 as a delivery holds it: three tiles side by side, each
// flown in lines (real heights on a slope, GPS times, classes, intensities), with an orthophoto's
// 16-bit colours laid on the points, so that the colours vary from point to point and keep their
// high byte. A tile runs through one cube for longer than a block of the converter's, then
// through the next.
std::vector<LasPoint> airborneSurvey()
{
    std::vector<LasPoint> points;
    std::uint32_t noise = 12345;
    const auto next = [&noise] {
        noise = noise * 1664525u + 1013904223u;
        return noise >> 8;
    };
    for (int tile = 0; tile < 3; ++tile)
        for (int line = 0; line < 120; ++line)
            for (int step = 0; step < 100; ++step) {
                const double x = 512000.0 + 100.0 * tile + step + (next() % 100) / 100.0;
                const double y = 5431000.0 + 2.0 * line + (next() % 100) / 100.0;
                const double z = 320.0 + 0.3 * (100 * tile + step) + 0.2 * line + (next() % 300) / 100.0;
                // Patches of one cover 20 m across, each pixel of 0.5 m a shade of its own.
                const int patch = (int(x / 20) * 7 + int(y / 20) * 13) % 5;
                const int shade = int(next() % 41) - 20;
                const int cover[5][3] = {{70, 110, 50}, {165, 140, 90}, {150, 65, 50}, {90, 92, 98}, {40, 70, 35}};
                int rgb[3];
                for (int c = 0; c < 3; ++c)
                    rgb[c] = std::clamp(cover[patch][c] + shade, 0, 255) << 8 | int(next() & 0xFF);
                LasPoint p = lasPoint(x, y, z, int(next() % 4000), patch == 2 ? 6 : patch == 4 ? 5 : 2, rgb[0], rgb[1],
                                      rgb[2]);
                p.gpsTime = 301234.5 + 0.00001 * double(points.size());
                points.push_back(p);
            }
    return points;
}

// Every file of the cache named `name` in `folder`, by the part of its name after `name`, as the
// SHA-256 of its bytes (hex, first 16 digits).
std::map<std::string, std::string> cacheDigests(const QString& folder, const QString& name)
{
    std::map<std::string, std::string> digests;
    for (const QString& file : QDir(folder).entryList({name + "_*.cache", name + ".box", name + ".classList", name + ".hdr"},
                                                      QDir::Files))
        digests[file.mid(name.size()).toStdString()] =
            QCryptographicHash::hash(readFile(folder + "/" + file), QCryptographicHash::Sha256).toHex().left(16).toStdString();
    return digests;
}

} // namespace

// The bytes of a cache of real colours, from the program and from the writer on several build
// threads, pinned as the converter has always written them: a faster conversion must not change
// one byte of what the viewer reads.
TEST(CacheWriter, CacheBytesOfRealColoursArePinned)
{
    QTemporaryDir dir(scratchTemplate());
    writeLas(dir.filePath("survey.las"), airborneSurvey());
    const std::map<std::string, std::string> expected{
        {".box", "d915534938e9c11c"},          {".classList", "0173a386adf3ce74"},
        {".hdr", "51911e62026d1244"},          {"_0_0_0.cache", "fb15c750707d2d4a"},
        {"_0_1_0.cache", "32e8abf856b43872"}, {"_1_0_0.cache", "296502ae6a6327dc"},
        {"_1_1_0.cache", "bfb847129f7ee802"},
    };
    const ProgramRun run = runCindrel({"-i", dir.filePath("survey.las"), "-o", dir.filePath("site.cache")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(cacheDigests(dir.path(), "site"), expected);
    cacheWriter writer;
    writer.setBuildThreads(4);
    writer.setShuffleThreads(3);
    writer.convert(dir.filePath("threads.cache"), {dir.filePath("survey.las")}, {});
    ASSERT_FALSE(writer.hasFailed());
    EXPECT_EQ(cacheDigests(dir.path(), "threads"), expected);
}

// The points of each cube are counted first and a cube is shuffled as soon as the build has
// given it all of them: the same bytes as shuffling every cube after the build, for one input and
// for tiles in files of their own, on several build threads.
TEST(CacheWriter, CubesShuffledWhileBuildingGiveTheCacheOfAShuffleAfterIt)
{
    QTemporaryDir dir(scratchTemplate());
    const std::vector<LasPoint> survey = airborneSurvey();
    const auto half = survey.begin() + std::ptrdiff_t(survey.size() / 2);
    writeLas(dir.filePath("survey.las"), survey);
    writeLas(dir.filePath("west.las"), std::vector<LasPoint>(survey.begin(), half));
    writeLas(dir.filePath("east.las"), std::vector<LasPoint>(half, survey.end()));
    for (const QStringList& inputs : {QStringList{"survey.las"}, QStringList{"west.las", "east.las"}}) {
        SCOPED_TRACE(inputs.join(' ').toStdString());
        QStringList paths;
        for (const QString& input : inputs)
            paths << dir.filePath(input);
        std::map<std::string, std::string> caches[2];
        for (const bool whileBuilding : {false, true}) {
            const QString name = QStringLiteral("c%1x%2").arg(inputs.size()).arg(int(whileBuilding));
            cacheWriter writer;
            writer.setBuildThreads(3);
            writer.setShuffleWhileBuilding(whileBuilding);
            writer.convert(dir.filePath(name + ".cache"), paths, {});
            ASSERT_FALSE(writer.hasFailed());
            if (whileBuilding)
                EXPECT_EQ(writer.cubesShuffledWhileBuilding(), 4);
            else
                EXPECT_EQ(writer.cubesShuffledWhileBuilding(), 0);
            caches[int(whileBuilding)] = cacheDigests(dir.path(), name);
        }
        EXPECT_EQ(caches[0].size(), 7u);
        EXPECT_EQ(caches[0], caches[1]);
    }
}

// A real survey file with 8-bit colours (laspy's, of the shared test data), pinned likewise.
TEST(CacheWriter, CacheBytesOfARealSurveyWithColoursArePinned)
{
    VX_REQUIRE_SHARED_DATA();
    QTemporaryDir dir(scratchTemplate());
    const QString las = QString::fromStdString(vxtest::sharedFile("las/laspy-simple.las").string());
    const ProgramRun run = runCindrel({"-i", las, "-o", dir.filePath("simple.cache")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const std::map<std::string, std::string> expected{
        {".box", "aa6003ec1513dd3b"},         {".classList", "cdc3e6c31d4bf20b"}, {".hdr", "d186676adea0dc7c"},
        {"_0_0_0.cache", "0285d79a51e40554"}, {"_0_1_0.cache", "69fe8c6083c51199"},
    };
    EXPECT_EQ(cacheDigests(dir.path(), "simple"), expected);
}

namespace {

// One stray first record 5000 km from a survey: the cache's origin is where the survey lies, so
// every other point keeps its centimetre, in a LAS input (counted before the build) as in a text
// one; the stray is said by name with how far the cache's floats move it. A survey whose spread
// no float holds to its step is said too, never written moved in silence.
TEST(CacheWriter, AStrayFirstRecordLeavesTheSurveyInPlaceAndASpreadTooWideIsSaid)
{
    QTemporaryDir dir(scratchTemplate());
    std::vector<LasPoint> survey{lasPoint(5500000, 5400000, 100)};
    QByteArray text = "5500000.00 5400000.00 100.00\n";
    for (int i = 0; i < 2000; ++i) {
        const double x = 500000 + (i % 50) * 0.01, y = 5400000 + (i / 50) * 0.01, z = 100 + (i % 7) * 0.01;
        survey.push_back(lasPoint(x, y, z));
        text += QByteArray::number(x, 'f', 2) + " " + QByteArray::number(y, 'f', 2) + " " + QByteArray::number(z, 'f', 2)
                + "\n";
    }
    writeLas(dir.filePath("stray.las"), survey);
    writeFile(dir.filePath("stray.txt"), text);
    for (const char* input : {"stray.las", "stray.txt"}) {
        SCOPED_TRACE(input);
        const QString name = QStringLiteral("out_%1").arg(QString(input).remove('.'));
        const ProgramRun run = runCindrel({"-i", dir.filePath(input), "-o", dir.filePath(name + ".cache")});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_THAT(run.err.toStdString(),
                    HasSubstr(QStringLiteral("WARNING: %1.cache: the cache's floats, relative to its origin, are coarser "
                                             "than the survey's step where its points lie: points are drawn moved, x by "
                                             "up to 0.25 (step 0.01, up to 5e+06 from the origin)")
                                  .arg(dir.filePath(name))
                                  .toStdString()));
        const std::optional<SCacheBox> box = CacheBoxFile::read(dir.filePath(name + ".box"));
        ASSERT_TRUE(box);
        EXPECT_DOUBLE_EQ(box->origin.x, 500000.0);
        int cubes = 0;
        int inPlace = 0;
        const std::vector<CubePoint> points = readAllCubes(dir.path(), name, &cubes);
        ASSERT_EQ(points.size(), 2001u);
        for (const CubePoint& p : points) {
            const auto onCentimetre = [](double v) { return std::fabs(v * 100.0 - std::round(v * 100.0)) < 0.05; };
            inPlace += p.x < 1000000 && onCentimetre(p.x) && onCentimetre(p.y) && onCentimetre(p.z) ? 1 : 0;
        }
        EXPECT_EQ(inPlace, 2000);
    }

    // 4.3e9 m from end to end: no origin holds that to a centimetre.
    writeFile(dir.filePath("wide.txt"), "0.00 0.00 1.00\n4300000000.00 0.00 1.00\n1.00 1.00 1.00\n");
    const ProgramRun run = runCindrel({"-i", dir.filePath("wide.txt"), "-o", dir.filePath("wide.cache")});
    EXPECT_THAT(run.err.toStdString(), HasSubstr(QStringLiteral("WARNING: %1: the cache's floats, relative to its "
                                                                "origin, are coarser than the survey's step where its "
                                                                "points lie: points are drawn moved, x by up to")
                                                     .arg(dir.filePath("wide.cache"))
                                                     .toStdString()));
}

// Each axis is judged at its own step: degrees at 7 decimals beside heights at 2 spanning 30 m
// are held by the cache's floats (a height's float spacing there is far below a centimetre),
// and nothing is said; heights at 7 decimals over the same span are not, and only z is said.
TEST(CacheWriter, EachAxisIsJudgedAtItsOwnStep)
{
    QTemporaryDir dir(scratchTemplate());
    QByteArray held, fine;
    for (int i = 0; i < 1000; ++i) {
        const QByteArray xy = QByteArray::number(21.0 + (i % 40) * 1e-7 * 37, 'f', 7) + ' '
                              + QByteArray::number(52.2 + (i / 40) * 1e-7 * 41, 'f', 7) + ' ';
        held += xy + QByteArray::number(100.0 + (i % 31) * 0.97, 'f', 2) + '\n';
        fine += xy + QByteArray::number(100.0 + (i % 31) * 0.97 + 1e-7, 'f', 7) + '\n';
    }
    writeFile(dir.filePath("held.txt"), held);
    writeFile(dir.filePath("fine.txt"), fine);

    const ProgramRun run = runCindrel({"-i", dir.filePath("held.txt"), "-o", dir.filePath("held.cache")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_THAT(run.err.toStdString(), Not(HasSubstr("drawn moved")));

    const ProgramRun moved = runCindrel({"-i", dir.filePath("fine.txt"), "-o", dir.filePath("fine.cache")});
    ASSERT_EQ(moved.exitCode, 0) << moved.err.toStdString();
    EXPECT_THAT(moved.err.toStdString(), HasSubstr("points are drawn moved, z by up to 9.53674e-07 (step 1e-07, up to "
                                                   "29.1 from the origin)"));
    EXPECT_THAT(moved.err.toStdString(), Not(HasSubstr("x by up to")));
}

// The summary's intensity range is what the cubes hold, whatever the input: a LAS file's lowest
// record above 0, a scanner's signed .pts intensities, a text without intensity (the one default
// every output writes, 1, in the cubes as in the LAS and text outputs).
TEST(CacheWriter, TheSummarySpansTheIntensitiesItsCubesHold)
{
    QTemporaryDir dir(scratchTemplate());
    std::vector<LasPoint> las;
    QByteArray pts, plain;
    for (int i = 0; i < 500; ++i) {
        las.push_back(lasPoint(500000 + i * 0.25, 5400000 + (i % 7), 100, 120 + i % 200, 2));
        pts += "1000." + QByteArray::number(i % 100) + " 2000 50 " + QByteArray::number(-2048 + i % 256) + " 0 0 0\n";
        plain += QByteArray::number(1000 + i * 0.5, 'f', 2) + " 2000 50\n";
    }
    writeLas(dir.filePath("s.las"), las);
    writeFile(dir.filePath("scanner.pts"), pts);
    writeFile(dir.filePath("plain.txt"), plain);
    const struct {
        const char* input;
        float lo, hi;
    } cases[] = {{"s.las", 120, 319}, {"scanner.pts", -2048, -1793}, {"plain.txt", 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const QString name = QStringLiteral("out_%1").arg(QString(c.input).remove('.'));
        const ProgramRun run = runCindrel({"-i", dir.filePath(c.input), "-o", dir.filePath(name + ".cache")});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const std::optional<SCacheBox> box = CacheBoxFile::read(dir.filePath(name + ".box"));
        ASSERT_TRUE(box);
        EXPECT_EQ(box->minIntensity, c.lo);
        EXPECT_EQ(box->maxIntensity, c.hi);
        int cubes = 0;
        const std::vector<CubePoint> points = readAllCubes(dir.path(), name, &cubes);
        ASSERT_EQ(points.size(), 500u);
        const auto [lo, hi] = std::minmax_element(points.begin(), points.end(), [](const CubePoint& a, const CubePoint& b) {
            return a.intensity < b.intensity;
        });
        EXPECT_EQ(lo->intensity, c.lo);
        EXPECT_EQ(hi->intensity, c.hi);
    }
    const ProgramRun run = runCindrel({"-i", dir.filePath("plain.txt"), "-o", dir.filePath("plain.las")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    for (const LasPoint& p : readBack(dir.filePath("plain.las")))
        ASSERT_EQ(p.intensity, 1);
}

namespace {

// The cache `name` in `folder` of `records` points: its origin the survey's first point, not the
// junk's, and its `survey` points each on its centimetre.
void expectSurveyInPlace(const QString& folder, const QString& name, std::size_t records, qsizetype survey)
{
    using namespace junkfirst;
    const std::optional<SCacheBox> box = CacheBoxFile::read(folder + "/" + name + ".box");
    ASSERT_TRUE(box);
    EXPECT_DOUBLE_EQ(box->origin.x, kSurveyX) << "where the survey lies, not the junk";
    EXPECT_DOUBLE_EQ(box->origin.y, kSurveyY);
    int cubes = 0;
    const std::vector<CubePoint> points = readAllCubes(folder, name, &cubes);
    ASSERT_EQ(points.size(), records);
    EXPECT_EQ(std::count_if(points.begin(), points.end(),
                            [](const CubePoint& p) { return surveyPointInPlace(p.x, p.y, p.z); }),
              survey);
}

} // namespace

// A scanner writes records at (0, 0, 0) until its position is fixed, or drifting as it settles:
// a thousand at one place, or 300 places drifting over 3 m, before a survey of 20,000 points. The
// cache's origin is where the survey lies all the same, in a LAS input (counted before the
// build), the same compressed, and a text, so that every survey point keeps its centimetre.
TEST(CacheWriter, JunkFirstRecordsAtZeroOrDriftingLeaveTheSurveyInPlace)
{
    using namespace junkfirst;
    QTemporaryDir dir(scratchTemplate());
    for (const auto& [junk, kind] : kJunkKinds) {
        const QString stem = QStringLiteral("junk_%1").arg(kind);
        writeInputs(
            dir.filePath(stem), junk, [](double x, double y, double z) { return lasPoint(x, y, z); },
            [](const QString& path, const std::vector<LasPoint>& records) { writeLas(path, records); }, writeFile);
        for (const char* suffix : {".las", ".laz", ".txt"}) {
            const QString input = stem + suffix;
            SCOPED_TRACE(input.toStdString());
            const QString name = QStringLiteral("out_%1").arg(QString(input).remove('.'));
            const ProgramRun run = runCindrel({"-i", dir.filePath(input), "-o", dir.filePath(name + ".cache")});
            ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
            expectSurveyInPlace(dir.path(), name, std::size_t(junkCount(junk) + kSurvey), kSurvey);
        }
    }
}

// A merge whose first input is nothing but junk drifting from (0, 0, 0): the cache's origin is
// where the merged survey lies, whichever input comes first and whatever their forms (LAS
// records counted before the build, compressed, text).
TEST(CacheWriter, JunkOnlyFirstInputOfAMergeLeavesTheSurveyInPlace)
{
    using namespace junkfirst;
    QTemporaryDir dir(scratchTemplate());
    std::vector<LasPoint> junk, fine;
    QByteArray junkText;
    for (const auto& p : junkPlaces(Junk::Drifting)) {
        junk.push_back(lasPoint(p[0], p[1], p[2]));
        junkText += QByteArray::number(p[0], 'f', 2) + " " + QByteArray::number(p[1], 'f', 2) + " 0.00\n";
    }
    const std::vector<std::array<double, 3>> all = places(Junk::Drifting);
    for (std::size_t i = std::size_t(kDrifting); i < all.size() && fine.size() < 10000; ++i)
        fine.push_back(lasPoint(all[i][0], all[i][1], all[i][2]));
    writeLas(dir.filePath("junkonly.las"), junk);
    writeLas(dir.filePath("junkonly.laz"), junk);
    writeFile(dir.filePath("junkonly.txt"), junkText);
    writeLas(dir.filePath("fine.las"), fine);
    writeLas(dir.filePath("fine.laz"), fine);
    const std::pair<const char*, const char*> merges[] = {
        {"junkonly.las", "fine.las"}, {"junkonly.laz", "fine.laz"}, {"junkonly.txt", "fine.las"}, {"fine.las", "junkonly.las"}};
    int n = 0;
    for (const auto& [first, second] : merges) {
        SCOPED_TRACE(std::string(first) + " then " + second);
        const QString name = QStringLiteral("merge%1").arg(n++);
        const ProgramRun run =
            runCindrel({"-i", dir.filePath(first), dir.filePath(second), "-o", dir.filePath(name + ".cache")});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        expectSurveyInPlace(dir.path(), name, junk.size() + fine.size(), qsizetype(fine.size()));
    }
}

// 300 records at (0, 0, k * 0.01) ahead of a real airborne survey, on its own grid: the cache's
// origin is the survey's first point and every survey point is where the file puts it.
TEST(CacheWriter, DriftingJunkAheadOfARealSurveyLeavesItInPlace)
{
    VX_REQUIRE_SHARED_DATA();
    QTemporaryDir dir(scratchTemplate());
    LasHeader header;
    const std::vector<LasPoint> real = readBack(QString::fromStdString(vxtest::sharedFile("las/pdal-4_6_crop.las").string()), &header);
    ASSERT_GT(real.size(), 20000u);
    std::vector<LasPoint> records;
    for (int k = 0; k < 300; ++k)
        records.push_back(lasPoint(0.0, 0.0, k * 0.01));
    records.insert(records.end(), real.begin(), real.end());
    LasScaling scaling = LasScaling::fromHeader(header);
    scaling.offset[0] = scaling.offset[1] = scaling.offset[2] = 0.0; // junk at 0 on the survey's steps
    writeLasOn(dir.filePath("junk ahead.las"), records, scaling);

    const ProgramRun run = runCindrel({"-i", dir.filePath("junk ahead.las"), "-o", dir.filePath("ahead.cache")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const std::optional<SCacheBox> box = CacheBoxFile::read(dir.filePath("ahead.box"));
    ASSERT_TRUE(box);
    EXPECT_DOUBLE_EQ(box->origin.x, real.front().x);
    EXPECT_DOUBLE_EQ(box->origin.y, real.front().y);
    EXPECT_DOUBLE_EQ(box->origin.z, real.front().z);
    int cubes = 0;
    // The real file's points overstep their cubes' boxes by up to 0.09 with or without the junk:
    // not what this test is about.
    const std::vector<CubePoint> points = readAllCubes(dir.path(), "ahead", &cubes, false);
    ASSERT_EQ(points.size(), records.size());
    // Each survey point within a float's rounding near the survey of where the file puts it.
    std::vector<std::array<double, 3>> expected, read;
    for (const LasPoint& p : real)
        expected.push_back({p.x, p.y, p.z});
    for (const CubePoint& p : points)
        read.push_back({p.x, p.y, p.z});
    EXPECT_EQ(junkfirst::placesKept(expected, read, 1e-3), real.size());
}

} // namespace
