// The built program on class codes beyond a byte (a text cloud's 16-bit classes): each reaches
// the output as the input holds it, through the class filter, into a cache the viewer reads
// back as its own conversion would write it, or it is said, naming the class, where the output
// cannot hold it.
#include "CindrelFixtures.h"

#include "Common/TempFilePool.h"
#include "las/LasReader.h"
#include "las/LasWriter.h"
#include "PointsInternal/CacheCheck.h"
#include "PointsInternal/CacheFileReader.h"
#include "PointsInternal/ClassesFile.h"
#include "PointsInternal/CubeDigest.h"
#include "PointsInternal/cacheTools.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using namespace cindreltest;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// 400 lines `x y z intensity red green blue class` over a 40 m square, one class per quadrant.
QByteArray quadrants(const std::vector<int>& classes)
{
    QByteArray text;
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 20; ++j) {
            const int quadrant = (i >= 10 ? 2 : 0) + (j >= 10 ? 1 : 0);
            text += QByteArray::number(500000 + 2 * i) + " " + QByteArray::number(5400000 + 2 * j) + " "
                    + QByteArray::number(100 + (i % 7) * 0.37, 'f', 2) + " 10 0 0 0 "
                    + QByteArray::number(classes[std::size_t(quadrant)]) + "\n";
        }
    return text;
}

// Points per class of the cache `name` in `folder`, read as the viewer reads it: checked by its
// record, every cube proven by it (the classes against the highest code the record says the
// source holds), the codes as the cube's 16 bits read unsigned.
std::map<int, int> cachedClasses(const QString& folder, const QString& name, int* highestClass)
{
    const CacheCheck::Verdict verdict = CacheCheck::check(folder, name);
    EXPECT_TRUE(verdict.whole()) << verdict.text().toStdString();
    std::map<int, int> counts;
    if (!verdict.record || !verdict.record->highestClass)
        return counts;
    *highestClass = *verdict.record->highestClass;
    std::vector<float> coords(3 * CacheFile::getBufferSize());
    std::vector<ClassCode> classes(CacheFile::getBufferSize());
    for (const SCacheCheckRecord::Cube& cube : verdict.record->cubes) {
        if (!cube.content) {
            ADD_FAILURE() << "no digests of " << cube.name.toStdString();
            continue;
        }
        CacheFileReader reader(folder + "/" + name + cube.name);
        reader.proveBy(std::make_shared<CubeProof>(*cube.content, verdict.record->highestClass));
        try {
            reader.begin();
            while (const uint n = reader.readBuffers(coords.data(), nullptr, nullptr, classes.data(), nullptr, nullptr))
                for (uint i = 0; i < n; ++i)
                    ++counts[quint16(classes[i])];
            reader.finish();
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
    TempFilePool::getInstance().closeAll();
    return counts;
}

struct CacheCase {
    const char* name;
    bool text;          // the text cloud of classes 2, 300, 1000, 65535
    bool las;           // a LAS file of classes 2 and 6
    std::map<int, int> classes;
    int highestClass;   // the record's: what the inputs can hold
};

const CacheCase kCacheCases[] = {
    {"TextCloud", true, false, {{2, 100}, {300, 100}, {1000, 100}, {65535, 100}}, 65535},
    {"LasFile", false, true, {{2, 2}, {6, 1}}, 255},
    {"LasAndText", true, true, {{2, 102}, {6, 1}, {300, 100}, {1000, 100}, {65535, 100}}, 65535},
};

void PrintTo(const CacheCase& c, std::ostream* os) { *os << c.name; }

class CindrelWideClassesCache : public ::testing::TestWithParam<CacheCase> {};

TEST_P(CindrelWideClassesCache, KeepsEachClassAsTheInputHoldsIt)
{
    const CacheCase& c = GetParam();
    QTemporaryDir dir(scratchTemplate());
    QStringList arguments{"-i"};
    if (c.las) {
        writeLas(dir.filePath("a.las"), {lasPoint(500001, 5400001, 101, 5, 2), lasPoint(500003, 5400003, 102, 5, 6),
                                         lasPoint(500005, 5400005, 103, 5, 2)});
        arguments << dir.filePath("a.las");
    }
    if (c.text) {
        writeFile(dir.filePath("wide.xyz"), quadrants({2, 300, 1000, 65535}));
        arguments << dir.filePath("wide.xyz");
    }
    arguments << "-o" << dir.filePath("site.cache");

    const ProgramRun run = runCindrel(arguments);

    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    int highest = -1;
    EXPECT_EQ(cachedClasses(dir.path(), "site", &highest), c.classes);
    EXPECT_EQ(highest, c.highestClass);
    QVector<int> listed;
    for (const auto& [code, count] : c.classes)
        listed << code;
    EXPECT_EQ(ClassesFile::decode(readFile(dir.filePath("site.classList"))), listed);
}

INSTANTIATE_TEST_SUITE_P(All, CindrelWideClassesCache, ::testing::ValuesIn(kCacheCases),
                         [](const auto& i) { return std::string(i.param.name); });

struct OutputCase {
    const char* name;
    std::vector<int> classes; // of the four quadrants
    QList<int> filter;        // of the project file; none: a command line
    const char* output;
    int exitCode;
    std::map<int, int> written; // LAS output: points per class; text output: lines (key 0)
    const char* said;           // on standard error
};

const OutputCase kOutputCases[] = {
    // Point format 3 holds classes 0 to 31: the run fails naming every class as the input
    // holds it, and writes nothing (no class becomes another).
    {"LasOfWideClasses", {2, 300, 1000, 65535}, {}, "out.las", 3, {},
     "wide.xyz holds 300 point(s) of classes 300, 1000, 65535, which LAS point format 3 cannot hold (classes 0 to "
     "31); no class is written as another: the output is not written"},
    // Codes whose low byte is a class format 3 holds (256: 0, 258: 2) are no such class.
    {"LasOfCodesWhoseLowByteFits", {2, 256, 258, 2}, {}, "out.las", 3, {},
     "wide.xyz holds 200 point(s) of classes 256, 258, which LAS point format 3"},
    {"LasOfOneWideClass", {2, 2, 40000, 2}, {}, "out.las", 3, {},
     "wide.xyz holds 100 point(s) of class 40000, which"},
    // The filter compares the whole code: 258 is not 2.
    {"LasFilteredToClass2", {2, 258, 1000, 2}, {2}, "out.las", 0, {{2, 200}}, nullptr},
    {"TextFilteredToClass300", {2, 300, 1000, 65535}, {300, 65535}, "out.xyz", 0, {{0, 200}}, nullptr},
    {"TextOfEveryClass", {2, 300, 1000, 65535}, {}, "out.xyz", 0, {{0, 400}}, nullptr},
};

void PrintTo(const OutputCase& c, std::ostream* os) { *os << c.name; }

class CindrelWideClassesOutput : public ::testing::TestWithParam<OutputCase> {};

TEST_P(CindrelWideClassesOutput, CarriesOrNamesEachClassAsTheInputHoldsIt)
{
    const OutputCase& c = GetParam();
    QTemporaryDir dir(scratchTemplate());
    const QString input = dir.filePath("wide.xyz");
    const QString output = dir.filePath(c.output);
    writeFile(input, quadrants(c.classes));
    writeFile(output, "earlier");
    ProgramRun run;
    if (c.filter.isEmpty()) {
        run = runCindrel({"-i", input, "-o", output});
    } else {
        writeFile(dir.filePath("CCproject.xml"), projectXml({input}, output, 0, 0, c.filter));
        run = runCindrel({"-f ", dir.filePath("CCproject.xml")});
    }

    ASSERT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
    const std::string err = run.err.toStdString();
    if (c.said) {
        EXPECT_THAT(err, HasSubstr(("ERROR: " + output + ": " + dir.path() + "/").toStdString() + c.said));
        EXPECT_THAT(err, Not(HasSubstr("class 44")));
    }
    if (c.exitCode != 0) {
        EXPECT_EQ(readFile(output), QByteArray("earlier"));
        return;
    }
    std::map<int, int> written;
    if (output.endsWith(".las")) {
        LasReader reader(QFile::encodeName(output).toStdString());
        LasPoint p;
        while (reader.readNextPoint(p))
            ++written[p.classification];
    } else {
        written[0] = int(readFile(output).count('\n'));
    }
    EXPECT_EQ(written, c.written);
}

INSTANTIATE_TEST_SUITE_P(All, CindrelWideClassesOutput, ::testing::ValuesIn(kOutputCases),
                         [](const auto& i) { return std::string(i.param.name); });

// A LAS 1.4 input's class byte above 31 is refused the same way, every such class of the input
// named with its points, whichever block of the input they are in.
TEST(CindrelWideClassesOutput, LasInputClassesAboveWhatTheOutputHoldsAreNamedWhole)
{
    QTemporaryDir dir(scratchTemplate());
    const QString input = dir.filePath("a.las");
    std::vector<LasPoint> points;
    for (int i = 0; i < 5000; ++i)
        points.push_back(lasPoint(500000 + i * 0.1, 5400000, 100, 5, i == 10 ? 40 : i == 4000 ? 255 : 2));
    LasScaling scaling;
    scaling.scale[0] = scaling.scale[1] = scaling.scale[2] = 0.01;
    LasWriter writer(QFile::encodeName(input).toStdString(), LasWriter::newHeader(4, 6, scaling));
    writer.writePoints(points.data(), points.size());
    writer.close();

    const ProgramRun run = runCindrel({"-i", input, "-o", dir.filePath("out.las")});

    EXPECT_EQ(run.exitCode, 3);
    EXPECT_THAT(run.err.toStdString(),
                HasSubstr(QStringLiteral("ERROR: %1: %2 holds 2 point(s) of classes 40, 255, which LAS point format 3")
                              .arg(dir.filePath("out.las"), input)
                              .toStdString()));
    EXPECT_FALSE(QFile::exists(dir.filePath("out.las")));
}

} // namespace
