#include "PointsConversion/detail/AsciiPointSource.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

struct SExtent {
    double min[3] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                     std::numeric_limits<double>::max()};
    double max[3] = {-std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                     -std::numeric_limits<double>::max()};
    bool empty = true;
    void add(const TextPointLine::SValues& p)
    {
        const double v[3] = {p.x, p.y, p.z};
        for (int k = 0; k < 3; ++k) {
            min[k] = std::min(min[k], v[k]);
            max[k] = std::max(max[k], v[k]);
        }
        empty = false;
    }
};

} // namespace

AsciiPointSource::AsciiPointSource(std::unique_ptr<TextPointFile> file)
    // Parsing is the slower half of a text pass, so a reading thread would only hand its
    // blocks over one by one: measured, it made no gain (a loss on a busy machine). The lines
    // are parsed on the job's thread.
    : PointSource(false), m_file(std::move(file))
{
}

void AsciiPointSource::analyse()
{
    const qint64 size = m_file->size();
    // Colour sample: 5000 lines at even fractions of the file, each after a partial line.
    quint16 maxR = 0, maxG = 0, maxB = 0;
    m_sampleMinZ = std::numeric_limits<double>::max();
    m_sampleMaxZ = -std::numeric_limits<double>::max();
    TextPointLine::SValues pt;
    bool isPoint = false;
    qint64 bytes = 0;
    for (qint64 j = 0; j < 5000; ++j) {
        if (!m_file->sampleAfter(size * j / 5000, pt, isPoint, bytes))
            break;
        if (!isPoint)
            continue;
        maxR = std::max(maxR, pt.red);
        maxG = std::max(maxG, pt.green);
        maxB = std::max(maxB, pt.blue);
        m_sampleMinZ = std::min(m_sampleMinZ, pt.z);
        m_sampleMaxZ = std::max(m_sampleMaxZ, pt.z);
    }
    m_colorDepth = PointColours::depthOf(maxR, maxG, maxB);

    // Size sample: 200 lines give the mean line length, hence the point count, and the extent.
    qint64 lineBytes = 0, lines = 0;
    SExtent extent;
    for (qint64 k = 0; k < 200; ++k) {
        if (!m_file->sampleAfter(k * size / 200, pt, isPoint, bytes))
            break;
        lineBytes += bytes;
        ++lines;
        if (isPoint)
            extent.add(pt);
    }
    const quint64 estimated =
        (lines > 0 && lineBytes > 0) ? quint64(size / (lineBytes / lines > 0 ? lineBytes / lines : 1)) : 0;
    m_cubeEdge = extent.empty ? 256.0
                              : ConversionRules::getCubeSize(extent.max[0] - extent.min[0], extent.max[1] - extent.min[1],
                                                             extent.max[2] - extent.min[2], estimated);
}

std::array<double, 3> AsciiPointSource::coordinateStep() const
{
    // Beyond a nanometre no survey is written: more decimals are digits of a conversion.
    constexpr int kFinestDecimals = 9;
    // Each axis at its own step: degrees at 7 decimals beside heights at 2.
    std::array<double, 3> step;
    for (int a = 0; a < 3; ++a)
        step[std::size_t(a)] = std::pow(10.0, -std::min(m_file->finestDecimals(a), kFinestDecimals));
    return step;
}

void AsciiPointSource::start()
{
    m_file->rewind();
    m_point = TextPointLine::SValues();
    m_havePending = false;
    PointSource::start();
}

QString AsciiPointSource::passNotice() const
{
    QStringList said;
    if (const QString rejected = m_file->rejected().text(); !rejected.isEmpty())
        said << rejected;
    said << m_file->changes().texts();
    if (const QString unread = m_file->unreadColumnsText(); !unread.isEmpty())
        said << unread;
    return said.join(QStringLiteral("; "));
}

int AsciiPointSource::percentRead() const
{
    const qint64 size = m_file->size();
    return size > 0 ? int(ConversionRules::roundHalfUp(double(m_file->position()) / double(size) * 100.0)) : 100;
}

bool AsciiPointSource::fill(SSourceBlock& block)
{
    block.points.clear();
    block.percent = -1;
    int lines = 0;
    for (;;) {
        if (!m_havePending) {
            if (!m_file->next(m_point))
                break;
            m_pendingPercent = percentRead();
            m_havePending = true;
        }
        if (block.percent < 0)
            block.percent = m_pendingPercent;
        else if (m_pendingPercent != block.percent || lines == kBlockLines)
            break;
        m_havePending = false;
        ++lines;
        const TextPointLine::SValues& pt = m_point;
        SSourcePoint& p = block.points.emplace_back();
        p.x = pt.x;
        p.y = pt.y;
        p.z = pt.z;
        p.zKey = ConversionRules::roundHalfUp(pt.z * 100.0);
        p.intensity = float(pt.intensity); // a real, signed as a scanner's: the cache keeps it
        p.red = pt.red;
        p.green = pt.green;
        p.blue = pt.blue;
        p.classification = pt.cls;
    }
    return lines > 0;
}

std::optional<int> AsciiPointSource::percentDone(const SSourceBlock* next, quint64) const
{
    // Reported as each line is read: a block's percentage is that of its first line, and the
    // end of the file reports nothing more.
    if (!next)
        return std::nullopt;
    return next->percent;
}

bool AsciiPointSource::summarise(const SPassStats& stats, const SConversionSettings& settings, SCacheBox& box,
                                 QString&) const
{
    ConversionRules::Bins zBins;
    for (const auto& [cm, count] : stats.zKeys.sorted())
        zBins.emplace_back(double(cm) / 100.0, count);
    double startMin = m_sampleMinZ, startMax = m_sampleMaxZ;
    if (startMin > startMax) {
        // No sample line was accepted (a file of a line or two): start from the extreme bins.
        startMin = zBins.front().first;
        startMax = zBins.back().first;
    }
    const ConversionRules::SZRanges z = ConversionRules::asciiZRanges(
        zBins, stats.kept, settings.minPtsPercentNoise, settings.pointNoiseCounter, startMin, startMax);
    box.bbox.m_ZMin = z.lowZ;
    box.bbox.m_ZMax = z.highZ;
    box.minZ = z.autoMin;
    box.maxZ = z.autoMax;
    box.minIntensity = stats.minI;
    box.maxIntensity = stats.maxI;
    return true;
}
