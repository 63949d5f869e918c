#include "SampleSurvey/Cubes/SurveyCubes.h"

#include "Common/TempFilePool.h"
#include "PointsInternal/CacheFile.h"
#include "PointsInternal/CacheFileWriter.h"
#include "PointsInternal/cacheTools.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <numeric>
#include <random>
#include <vector>

namespace {

constexpr std::size_t kBlock = 65536;

struct Cube {
    std::vector<float> coords;
    std::vector<SRGBA> colors;
    std::vector<float> intens;
    std::vector<ClassCode> classes;
    std::vector<int> ids;
    std::vector<char> lasts;
};

// The survey's box and first point (a first pass over the generator).
void measure(const SampleSurveyOptions& options, SurveyCubes& out)
{
    std::vector<LasPoint> block(kBlock);
    SDoubleBBox& box = out.box;
    box = SDoubleBBox{1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
    SampleSurveyGenerator survey(options);
    bool first = true;
    while (std::size_t n = survey.next(block.data(), kBlock)) {
        if (first) {
            out.origin = SVector3d{block[0].x, block[0].y, block[0].z};
            first = false;
        }
        for (std::size_t i = 0; i < n; ++i) {
            box.m_XMin = std::min(box.m_XMin, block[i].x);
            box.m_YMin = std::min(box.m_YMin, block[i].y);
            box.m_ZMin = std::min(box.m_ZMin, block[i].z);
            box.m_XMax = std::max(box.m_XMax, block[i].x);
            box.m_YMax = std::max(box.m_YMax, block[i].y);
            box.m_ZMax = std::max(box.m_ZMax, block[i].z);
        }
    }
}

// A cube's points in a random order, its classes added to `classList`.
Cube shuffled(const Cube& c, std::minstd_rand& random, QVector<int>& classList)
{
    const int n = int(c.ids.size());
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), random);
    Cube s;
    for (int k : order) {
        const auto at = size_t(k);
        s.coords.insert(s.coords.end(), c.coords.begin() + 3 * k, c.coords.begin() + 3 * k + 3);
        s.colors.push_back(c.colors[at]);
        s.intens.push_back(c.intens[at]);
        s.classes.push_back(c.classes[at]);
        s.ids.push_back(c.ids[at]);
        s.lasts.push_back(c.lasts[at]);
        if (!classList.contains(c.classes[at]))
            classList.append(c.classes[at]);
    }
    return s;
}

} // namespace

SurveyCubes writeSurveyCubes(const QString& base, const SampleSurveyOptions& options, int grid)
{
    SurveyCubes out;
    measure(options, out);
    const SDoubleBBox& box = out.box;
    const double edge = std::max(box.m_XMax - box.m_XMin, box.m_YMax - box.m_YMin) / grid * 1.0001;

    std::vector<Cube> cubes(size_t(grid) * size_t(grid));
    std::vector<LasPoint> block(kBlock);
    SampleSurveyGenerator survey(options);
    qint64 id = 0;
    while (std::size_t n = survey.next(block.data(), kBlock)) {
        for (std::size_t i = 0; i < n; ++i, ++id) {
            const LasPoint& p = block[i];
            const int cx = std::clamp(int((p.x - box.m_XMin) / edge), 0, grid - 1);
            const int cy = std::clamp(int((p.y - box.m_YMin) / edge), 0, grid - 1);
            Cube& c = cubes[size_t(cy) * size_t(grid) + size_t(cx)];
            c.coords.push_back(float(p.x - out.origin.x));
            c.coords.push_back(float(p.y - out.origin.y));
            c.coords.push_back(float(p.z - out.origin.z));
            c.colors.push_back(SRGBA(std::uint8_t(p.red >> 8), std::uint8_t(p.green >> 8),
                                     std::uint8_t(p.blue >> 8), 255));
            c.intens.push_back(float(p.intensity));
            c.classes.push_back(ClassCode(p.classification));
            c.ids.push_back(int(id));
            c.lasts.push_back(p.isLastReturn() ? 1 : 0);
        }
    }
    out.points = id;

    QDir().mkpath(QFileInfo(base).absolutePath());
    const int portion = int(CacheFile::getBufferSize());
    std::minstd_rand random(11);
    QVector<int> classList;
    for (int cy = 0; cy < grid; ++cy) {
        for (int cx = 0; cx < grid; ++cx) {
            Cube& c = cubes[size_t(cy) * size_t(grid) + size_t(cx)];
            const int n = int(c.ids.size());
            if (n == 0)
                continue;
            const Cube s = shuffled(c, random, classList);
            c = Cube();
            const SDoubleBBox cubeBox{box.m_XMin + cx * edge, box.m_YMin + cy * edge, box.m_ZMin,
                                      box.m_XMin + (cx + 1) * edge, box.m_YMin + (cy + 1) * edge, box.m_ZMax};
            const QString file = cacheTools::cubeFileName(base, cx, cy, 0);
            CacheFileWriter writer(file, out.origin, cubeBox);
            writer.begin(true, true, true);
            for (int at = 0; at < n; at += portion) {
                const int m = std::min(portion, n - at);
                writer.writeBuffers(s.coords.data() + 3 * size_t(at), s.colors.data() + at, s.intens.data() + at,
                                    s.classes.data() + at, s.ids.data() + at,
                                    reinterpret_cast<const bool*>(s.lasts.data() + at), m);
            }
            writer.finish();
            out.cubeFiles << file;
            out.cubeBoxes << cubeBox;
        }
    }
    TempFilePool::getInstance().closeAll();
    std::sort(classList.begin(), classList.end());
    cacheTools::writeBBoxFile(base, box.m_XMin, box.m_YMin, box.m_ZMin, box.m_XMax, box.m_YMax, box.m_ZMax, 0,
                              65535, out.origin.x, out.origin.y, out.origin.z, edge, out.points, classList);
    return out;
}
