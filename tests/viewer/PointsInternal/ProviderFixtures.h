#pragma once
// Small disk caches made to order for the provider and editor tests: cube files with known
// points (ids and classes derived from the point's number), the box file and the class list,
// under a cache root in a temporary folder; the read contexts of the tests' passes; and a
// colouring that counts its work.
#include "Common/TempFilePool.h"
#include "PointsInternal/CacheFileWriter.h"
#include "PointsInternal/IDisplayCalc.h"
#include "PointsInternal/PointsBuffer.h"
#include "PointsInternal/PointsProvider.h"
#include "PointsInternal/cacheTools.h"
#include "support/PassThroughColouring.h"

#include <QString>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <vector>

namespace providertest {

struct CubeSpec {
    SDoubleBBox box;       // absolute
    SVector3d origin;      // the cube file's origin
    int count = 0;
    int firstId = 0;       // ids firstId, firstId + 1, ...
    bool ids = true;
    int indexX = 0;        // grid index in the file name
    int portion = 0;       // points of a full portion; 0 for the writers' size
};

// The box x0 .. x1 by 0 .. 10 by 0 .. 10.
inline SDoubleBBox box(double x0, double x1)
{
    SDoubleBBox b;
    b.m_XMin = x0;
    b.m_XMax = x1;
    b.m_YMax = 10;
    b.m_ZMax = 10;
    return b;
}

// Point i of a cube lies inside its box (relative to the origin), class (id % 5), intensity id.
inline void writeCube(const QString& path, const CubeSpec& c)
{
    const int n = c.count;
    std::vector<float> coords(3 * size_t(std::max(n, 1)));
    std::vector<SRGBA> colors(std::max(n, 1));
    std::vector<float> intens(std::max(n, 1));
    std::vector<ClassCode> classes(std::max(n, 1));
    std::vector<int> ids(std::max(n, 1));
    std::unique_ptr<bool[]> lasts(new bool[size_t(std::max(n, 1))]());
    for (int i = 0; i < n; ++i) {
        const double fx = double(i % 101) / 101.0;
        const double fy = double(i % 103) / 103.0;
        const double fz = double(i % 107) / 107.0;
        coords[3 * i] = float(c.box.m_XMin + fx * (c.box.m_XMax - c.box.m_XMin) - c.origin.x);
        coords[3 * i + 1] = float(c.box.m_YMin + fy * (c.box.m_YMax - c.box.m_YMin) - c.origin.y);
        coords[3 * i + 2] = float(c.box.m_ZMin + fz * (c.box.m_ZMax - c.box.m_ZMin) - c.origin.z);
        const int id = c.firstId + i;
        colors[i] = SRGBA(std::uint8_t(id), std::uint8_t(id >> 8), 7, 255);
        intens[i] = float(id);
        classes[i] = ClassCode(id % 5);
        ids[i] = id;
        lasts[i] = id % 2;
    }
    CacheFileWriter writer(path, c.origin, c.box);
    if (c.portion > 0)
        writer.setPortionSize(c.portion);
    writer.begin(c.ids, true, c.ids);
    const int portion = c.portion > 0 ? c.portion : int(CacheFile::getBufferSize());
    for (int at = 0; at < n; at += portion) {
        const int k = std::min(portion, n - at);
        writer.writeBuffers(coords.data() + 3 * at, colors.data() + at, intens.data() + at,
                            classes.data() + at, ids.data() + at, lasts.get() + at, k);
    }
    writer.finish();
    TempFilePool::getInstance().closeAll();
}

// A disk cache of `source` under `root` (installed as the cache root) with the given cubes;
// returns the base path (folder + cache name).
inline QString writeDiskCache(const QString& root, const QString& source, const std::vector<CubeSpec>& cubes,
                              bool withBox = true)
{
    cacheTools::setCacheRoot(root);
    const QString base = cacheTools::getCacheFilePath(root, source) + cacheTools::getEncryptedFileName(source);
    SDoubleBBox all = cubes.front().box;
    qint64 total = 0;
    for (const CubeSpec& c : cubes) {
        writeCube(cacheTools::cubeFileName(base, c.indexX, 0, 0), c);
        all.m_XMin = std::min(all.m_XMin, c.box.m_XMin);
        all.m_XMax = std::max(all.m_XMax, c.box.m_XMax);
        total += c.count;
    }
    if (withBox)
        cacheTools::writeBBoxFile(base, all.m_XMin, all.m_YMin, all.m_ZMin, all.m_XMax, all.m_YMax,
                                  all.m_ZMax, 0.0f, 1.0f, 0, 0, 0, 10.0, total, {0, 1, 2, 3, 4});
    return base;
}

// Every point of a pass: returns the buffers read until the empty one.
inline std::vector<PointsBufferPtr> readAll(PointsProvider& p, int portion = 1000000)
{
    std::vector<PointsBufferPtr> out;
    for (;;) {
        PointsBufferPtr b = p.readPoints(portion);
        if (b->pointsCount == 0)
            return out;
        out.push_back(b);
    }
}

inline int totalPoints(const std::vector<PointsBufferPtr>& buffers)
{
    int n = 0;
    for (const auto& b : buffers)
        n += b->pointsCount;
    return n;
}

// A colouring that paints every point (id-independent) with a colour and counts the points
// it coloured; handed to a test's passes by countingPass().
struct ColoringCounter {
    std::atomic<int> colored{0};
    std::atomic<int> made{0};
};

class CountingDisplayCalc : public IDisplayCalc {
public:
    CountingDisplayCalc(DisplayMode mode, ColoringCounter* counter) : mode(mode), counter(counter) {}
    void setDedicatedColor(SRGBA c) override { dedicated = c; }
    int getNecessaryDataTypes() override { return mode == dmIntensity ? DT_COORDS | DT_INTENSITIES : DT_COORDS; }
    void calcAndOverwriteColors(float*, unsigned char* colors, const float*, const ClassCode*, int n) override
    {
        counter->colored += n;
        for (int i = 0; i < n; ++i) {
            colors[4 * i] = std::uint8_t(mode * 40);
            colors[4 * i + 1] = dedicated.g;
            colors[4 * i + 2] = 1;
            colors[4 * i + 3] = 255;
        }
    }

private:
    DisplayMode mode;
    ColoringCounter* counter;
    SRGBA dedicated{0, 0, 0, 255};
};

// The read context of a plain pass around `origin`.
inline PointsReadContext plainPass(SVector3d origin = {})
{
    return {origin, {}};
}

// The read context of a display pass that is not about colours: they stay as read.
inline PointsReadContext displayPass(SVector3d origin = {})
{
    return {origin, PassThroughColouring::factory()};
}

// Display passes coloured by a CountingDisplayCalc that counts into `c`.
inline PointsReadContext countingPass(ColoringCounter& c)
{
    return {{}, [&c](DisplayMode m) {
                ++c.made;
                return std::unique_ptr<IDisplayCalc>(new CountingDisplayCalc(m, &c));
            }};
}

} // namespace providertest
