#include "PointsConversion/detail/LasPointSource.h"

#include "Common/LocalPath.h"
#include "las/LasRecordCodec.h"
#include "pointread/LasPointValues.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <cmath>
#include <limits>

LasPointSource::LasPointSource(const QString& fileName)
    : PointSource(true), m_reader(LocalPath::toBytes(fileName).toStdString())
{
    // The cube edge must come from the points' own extent and number: zero or wrong header
    // bounds are common, and an edge sized from them leaves a cloud that cannot be converted.
    // A plausible header gives the edge the pass starts with, and the pass checks it.
    const LasHeader& h = m_reader.header();
    const double lo[3] = {h.minX, h.minY, h.minZ};
    const double hi[3] = {h.maxX, h.maxY, h.maxZ};
    bool plausible = m_reader.pointCount() > 0;
    for (int a = 0; a < 3; ++a)
        plausible = plausible && std::isfinite(lo[a]) && std::isfinite(hi[a]) && hi[a] >= lo[a];
    // Bounds between the coordinate steps were rounded by their writer (common in real
    // surveys): the edge they give differs in its last digits from the points' own, and the
    // pass would run twice. A scan of the raw coordinates costs far less, when the file is
    // not compressed.
    if (plausible && !m_reader.isCompressed() && !h.boundsOnCoordinateGrid())
        plausible = false;
    if (!plausible) {
        scanExtent();
        return;
    }
    for (int a = 0; a < 3; ++a) {
        m_min[a] = lo[a];
        m_max[a] = hi[a];
    }
    m_cubeEdge = ConversionRules::getCubeSize(m_max[0] - m_min[0], m_max[1] - m_min[1], m_max[2] - m_min[2],
                                              m_reader.pointCount());
}

void LasPointSource::takeExtent(std::uint64_t count, const std::int32_t* rawMin, const std::int32_t* rawMax)
{
    const LasScaling s = LasScaling::fromHeader(m_reader.header());
    for (int a = 0; a < 3; ++a) {
        m_min[a] = count ? rawMin[a] * s.scale[a] + s.offset[a] : 0.0;
        m_max[a] = count ? rawMax[a] * s.scale[a] + s.offset[a] : 0.0;
    }
    m_cubeEdge = ConversionRules::getCubeSize(m_max[0] - m_min[0], m_max[1] - m_min[1], m_max[2] - m_min[2], count);
    m_edgeFromPoints = true;
}

void LasPointSource::scanExtent()
{
    finish();
    m_pipeline.reset();
    const LasPointStatistics stats = m_reader.scanStatistics();
    takeExtent(stats.pointCount, stats.rawMin, stats.rawMax);
}

bool LasPointSource::keepsCubeEdge()
{
    if (m_edgeFromPoints)
        return true;
    const double used = m_cubeEdge;
    takeExtent(m_passCount, m_passMin, m_passMax);
    return m_cubeEdge == used;
}

bool LasPointSource::measureCubeEdge()
{
    if (m_edgeFromPoints)
        return false;
    const double used = m_cubeEdge;
    scanExtent();
    return m_cubeEdge != used;
}

void LasPointSource::trackExtent(const LasPointBlock& records)
{
    std::int32_t lo[3], hi[3];
    for (int a = 0; a < 3; ++a) {
        lo[a] = std::numeric_limits<std::int32_t>::max();
        hi[a] = std::numeric_limits<std::int32_t>::min();
    }
    for (const LasPoint& p : records.points) {
        lo[0] = std::min(lo[0], p.rawX);
        hi[0] = std::max(hi[0], p.rawX);
        lo[1] = std::min(lo[1], p.rawY);
        hi[1] = std::max(hi[1], p.rawY);
        lo[2] = std::min(lo[2], p.rawZ);
        hi[2] = std::max(hi[2], p.rawZ);
    }
    takeRecordsExtent(records.size(), lo, hi);
}

void LasPointSource::startRecordsPass()
{
    finish();
    m_pipeline.reset();
    m_passCount = 0;
}

void LasPointSource::takeRecordsExtent(std::uint64_t count, const std::int32_t* rawMin, const std::int32_t* rawMax)
{
    if (count == 0)
        return;
    std::int32_t lo[3] = {rawMin[0], rawMin[1], rawMin[2]};
    std::int32_t hi[3] = {rawMax[0], rawMax[1], rawMax[2]};
    if (m_passCount > 0) {
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], m_passMin[a]);
            hi[a] = std::max(hi[a], m_passMax[a]);
        }
    }
    const bool grew = m_passCount == 0 || lo[0] < m_passMin[0] || lo[1] < m_passMin[1] || lo[2] < m_passMin[2]
                      || hi[0] > m_passMax[0] || hi[1] > m_passMax[1] || hi[2] > m_passMax[2];
    m_passCount += count;
    std::copy(lo, lo + 3, m_passMin);
    std::copy(hi, hi + 3, m_passMax);
    if (m_edgeFromPoints || !grew)
        return;
    // Beyond the header's box (by more than a raw unit, its rounding): the edge of the header's
    // box and the points so far must still be the one the pass builds with.
    const LasScaling s = LasScaling::fromHeader(m_reader.header());
    double dims[3];
    bool beyond = false;
    for (int a = 0; a < 3; ++a) {
        const double low = std::min(m_min[a], lo[a] * s.scale[a] + s.offset[a]);
        const double high = std::max(m_max[a], hi[a] * s.scale[a] + s.offset[a]);
        const double unit = std::fabs(s.scale[a]);
        beyond = beyond || low < m_min[a] - unit || high > m_max[a] + unit;
        dims[a] = high - low;
    }
    if (beyond
        && ConversionRules::getCubeSize(dims[0], dims[1], dims[2], std::max(m_passCount, m_reader.pointCount()))
               != m_cubeEdge)
        throw ExtentBeyondDeclared("points lie beyond the bounds the header gives");
}

std::array<double, 3> LasPointSource::coordinateStep() const
{
    const LasHeader& h = m_reader.header();
    return {std::fabs(h.scaleX), std::fabs(h.scaleY), std::fabs(h.scaleZ)};
}

LasPointSource::~LasPointSource()
{
    finish(); // the prefetching thread uses the reader and the pipeline
}

bool LasPointSource::hasPoints()
{
    const bool any = m_reader.readBlock(m_records, 1) > 0;
    m_reader.seek(0);
    return any;
}

void LasPointSource::analyseColors()
{
    quint16 maxR = 0, maxG = 0, maxB = 0;
    int seen = 0;
    while (seen < CloudFileConverter::kColorSamplePoints) {
        const size_t n = m_reader.readBlock(m_records);
        if (n == 0)
            break;
        for (size_t i = 0; i < n && seen < CloudFileConverter::kColorSamplePoints; ++i, ++seen) {
            const LasPointValues::SCached v = LasPointValues::cached(m_records[i]);
            maxR = std::max(maxR, v.red);
            maxG = std::max(maxG, v.green);
            maxB = std::max(maxB, v.blue);
        }
    }
    m_colorDepth = PointColours::depthOf(maxR, maxG, maxB);
    m_reader.seek(0);
}

void LasPointSource::start()
{
    finish();
    m_pipeline.reset();
    m_reader.seek(0);
    m_nextIndex = 0;
    m_passCount = 0;
    PointSource::start();
}

bool LasPointSource::fill(SSourceBlock& block)
{
    if (!m_pipeline)
        m_pipeline = std::make_unique<LasBlockPipeline>(m_reader, kDecodeThreads, kBlockPoints, kDecodeMemory);
    const size_t n = m_pipeline->next(m_records);
    if (n == 0)
        return false;
    trackExtent(m_records);
    block.firstIndex = m_nextIndex;
    m_nextIndex += n;
    block.points.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const LasPoint& r = m_records[i];
        const LasPointValues::SCached v = LasPointValues::cached(r);
        SSourcePoint& p = block.points[i];
        p.x = v.x;
        p.y = v.y;
        p.z = v.z;
        p.zKey = r.rawZ; // the height bins are counted on the file's own grid
        p.intensity = v.intensity;
        p.red = v.red;
        p.green = v.green;
        p.blue = v.blue;
        p.classification = v.cls;
        p.isLast = v.isLast;
        p.channelDropped = v.channelDropped;
    }
    return true;
}

std::optional<int> LasPointSource::percentDone(const SSourceBlock*, quint64 kept) const
{
    // Of the points kept against those declared; none declared reports 100 % at once rather
    // than dividing by zero.
    const quint64 total = m_reader.pointCount();
    return total ? int(ConversionRules::roundHalfUp(double(kept) / double(total) * 100.0)) : 100;
}

bool LasPointSource::summarise(const SPassStats& stats, const SConversionSettings& settings, SCacheBox& box,
                               QString& error) const
{
    const LasHeader& header = m_reader.header();
    ConversionRules::Bins zBins;
    for (const auto& [raw, count] : stats.zKeys.sorted())
        zBins.emplace_back(double(raw) * header.scaleZ + header.offsetZ, count);
    const ConversionRules::SZRanges z = ConversionRules::lasZRanges(
        zBins, stats.kept, settings.minPtsPercentNoise, settings.pointNoiseCounter, m_min[2], m_max[2]);
    ConversionRules::Bins intensityKeys;
    for (int v = 0; v < 65536; ++v) {
        if (stats.intensities[size_t(v)])
            intensityKeys.emplace_back(double(ConversionRules::roundHalfUp(double(float(v) * 10000.0f))),
                                       stats.intensities[size_t(v)]);
    }
    const auto [minI, maxI] = ConversionRules::intensityRange(intensityKeys, stats.kept, settings.minPtsPercentNoise,
                                                              stats.minI, stats.maxI);
    if (maxI < minI) {
        error = QCoreApplication::translate("CloudFileConverter", "Error in intensity ranges!");
        return false;
    }
    if (z.autoMax < z.autoMin) {
        error = QCoreApplication::translate("CloudFileConverter", "Error in elevation ranges!");
        return false;
    }
    box.bbox.m_ZMin = z.lowZ;
    box.bbox.m_ZMax = z.highZ;
    box.minZ = z.autoMin;
    box.maxZ = z.autoMax;
    box.minIntensity = minI;
    box.maxIntensity = maxI;
    return true;
}
