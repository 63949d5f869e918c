#include "PointsConversion/detail/LasPointSource.h"

#include <QCoreApplication>
#include <QFile>

LasPointSource::LasPointSource(const QString& fileName)
    : PointSource(true), m_reader(QFile::encodeName(fileName).toStdString())
{
    // The points' own extent and number, not the header's: zero or wrong header bounds are
    // common, and a cube edge sized from them leaves a cloud that cannot be converted.
    const LasPointStatistics stats = m_reader.scanStatistics();
    for (int a = 0; a < 3; ++a) {
        m_min[a] = stats.pointCount ? stats.min[a] : 0.0;
        m_max[a] = stats.pointCount ? stats.max[a] : 0.0;
    }
    m_cubeEdge = ConversionRules::getCubeSize(m_max[0] - m_min[0], m_max[1] - m_min[1], m_max[2] - m_min[2],
                                              stats.pointCount);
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
            maxR = std::max(maxR, m_records[i].red);
            maxG = std::max(maxG, m_records[i].green);
            maxB = std::max(maxB, m_records[i].blue);
        }
    }
    m_colorDepth = ConversionRules::colorDepth(maxR, maxG, maxB);
    m_reader.seek(0);
}

void LasPointSource::start()
{
    finish();
    m_pipeline.reset();
    m_reader.seek(0);
    m_nextIndex = 0;
    PointSource::start();
}

bool LasPointSource::fill(SSourceBlock& block)
{
    if (!m_pipeline)
        m_pipeline = std::make_unique<LasBlockPipeline>(m_reader, kDecodeThreads, kBlockPoints, kDecodeMemory);
    const size_t n = m_pipeline->next(m_records);
    if (n == 0)
        return false;
    block.firstIndex = m_nextIndex;
    m_nextIndex += n;
    block.points.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const LasPoint& r = m_records[i];
        SSourcePoint& p = block.points[i];
        p.x = r.x;
        p.y = r.y;
        p.z = r.z;
        p.zKey = r.rawZ;
        p.intensity = float(r.intensity);
        p.red = r.red;
        p.green = r.green;
        p.blue = r.blue;
        p.classification = r.classification;
        p.isLast = r.isLastReturn();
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
