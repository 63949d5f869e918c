// The LAS/LAZ path of the conversion job.
#include "PointsConversion/CloudFileConverter.h"

#include "PointsConversion/detail/ConversionFailure.h"
#include "PointsConversion/detail/LasBlockPrefetcher.h"
#include "PointsConversion/detail/PointBlock.h"

#include "PointsInternal/CubeCacheWriter.h"

#include "Common/CheckDiskSpace.h"

#include "las/LasReader.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <array>
#include <limits>
#include <memory>
#include <vector>

namespace {

// What the main pass gathers besides the points.
struct SLasPassStats {
    ConversionRules::KeyHistogram zRaw;          // raw Z integers: exact Z values, in order
    std::vector<quint64> intensities = std::vector<quint64>(65536, 0);
    std::array<quint64, 256> classes{};
    double minX = std::numeric_limits<double>::max(), minY = std::numeric_limits<double>::max();
    double maxX = -std::numeric_limits<double>::max(), maxY = -std::numeric_limits<double>::max();
    float minI = 32767.0f, maxI = -32768.0f;
    quint64 noise = 0;
};

ConversionRules::ColorDepth analyseColors(LasReader& reader, LasPointBlock& block)
{
    quint16 maxR = 0, maxG = 0, maxB = 0;
    int seen = 0;
    while (seen < CloudFileConverter::kColorSamplePoints) {
        const size_t n = reader.readBlock(block);
        if (n == 0)
            break;
        for (size_t i = 0; i < n && seen < CloudFileConverter::kColorSamplePoints; ++i, ++seen) {
            maxR = std::max(maxR, block[i].red);
            maxG = std::max(maxG, block[i].green);
            maxB = std::max(maxB, block[i].blue);
        }
    }
    return ConversionRules::colorDepth(maxR, maxG, maxB);
}

SRGBA colorOf(const LasPoint& p, ConversionRules::ColorDepth depth)
{
    switch (depth) {
    case ConversionRules::ColorDepth::None: return SRGBA(126, 126, 126, 255);
    case ConversionRules::ColorDepth::Bits16:
        return SRGBA(quint8(p.red >> 8), quint8(p.green >> 8), quint8(p.blue >> 8), 255);
    case ConversionRules::ColorDepth::Bits8: break;
    }
    return SRGBA(quint8(p.red), quint8(p.green), quint8(p.blue), 255);
}

} // namespace

void CloudFileConverter::processLASFormat()
{
    const QString& f = m_fileToConvert;
    if (f.isEmpty()) {
        emit error(tr("No filename specified"));
        return;
    }
    emit progressChanged(tr("[starting]"), f);
    if (m_pureCatcheFile) {
        emit converted(f);
        return;
    }
    if (reuseCache(true))
        return;
    removeCache();

    const QFileInfo base(m_internalNameXYZ);
    const std::optional<qint64> freeBytes = CheckDiskSpace::freeBytesAvailable(base.path());
    if (freeBytes && CheckDiskSpace::isLow(double(*freeBytes), m_settings.lowDiskSpaceGB)) {
        emit publishInsufficientDiscSpace();
        emit stopConversionRequested(f);
        emit deleteCloudRequested(f);
        return;
    }

    SPointBlock points(kBlockPoints, true);
    {
        QFile probe(f);
        if (!probe.open(QIODevice::ReadOnly)) {
            emit error(tr("Unable to open file: %1").arg(f));
            return;
        }
    }
    LasReader reader(QFile::encodeName(f).toStdString());
    const LasHeader& header = reader.header();
    // The 64-bit count of LAS 1.4 when set, else the legacy 32-bit one.
    const quint64 totalPts = reader.pointCount();
    const double cubeEdge = ConversionRules::getCubeSize(header.maxX - header.minX, header.maxY - header.minY,
                                                         header.maxZ - header.minZ, totalPts);
    emit progressChanged(tr("Analyzing"), f);

    LasPointBlock block;
    if (reader.readBlock(block, 1) == 0) {
        emit deleteCloudRequested(f);
        emit error(tr("Unable to open read file: %1").arg(f));
        return;
    }
    reader.seek(0);
    const ConversionRules::ColorDepth depth = analyseColors(reader, block);
    emit progressChanged(QString("[%1%]").arg(0), f);
    reader.seek(0);

    CubeCacheWriter writer(base.path(), base.fileName());
    setWriter(&writer);
    const auto unregister = qScopeGuard([this] { setWriter(nullptr); });

    SLasPassStats stats;
    SVector3d origin;
    bool haveOrigin = false;
    quint64 recordIndex = 0;
    quint64 ptsNum = 0;
    int lastPercent = -1;

    // Reading and decoding run a few blocks ahead on their own thread.
    auto prefetcher = std::make_unique<LasBlockPrefetcher>(reader);
    for (;;) {
        // No points declared: the pass reports 100 % at once rather than dividing by zero.
        const int percent = totalPts ? int(ConversionRules::roundHalfUp(double(ptsNum) / double(totalPts) * 100.0)) : 100;
        if (percent != lastPercent) {
            lastPercent = percent;
            setPrec(percent);
            emit progressChanged(QString("[1/2 - %1%]").arg(percent), f);
            if (stopped())
                break;
        }
        const LasPointBlock* read = prefetcher->next();
        if (!read)
            break;
        const size_t n = read->size();
        for (size_t i = 0; i < n; ++i) {
            const LasPoint& p = (*read)[i];
            const quint64 index = recordIndex++;
            if (m_settings.removeNoise && p.classification == 7) {
                ++stats.noise;
                continue;
            }
            if (!haveOrigin) {
                origin = {p.x, p.y, p.z};
                haveOrigin = true;
                asCacheWrite([&] { writer.begin(cubeEdge, origin); });
            }
            stats.zRaw.add(p.rawZ);
            ++stats.intensities[p.intensity];
            const float intensity = float(p.intensity);
            stats.minI = std::min(stats.minI, intensity);
            stats.maxI = std::max(stats.maxI, intensity);
            stats.minX = std::min(stats.minX, p.x);
            stats.maxX = std::max(stats.maxX, p.x);
            stats.minY = std::min(stats.minY, p.y);
            stats.maxY = std::max(stats.maxY, p.y);
            ++stats.classes[p.classification];
            points.add(float(p.x - origin.x), float(p.y - origin.y), float(p.z - origin.z),
                       colorOf(p, depth), intensity, short(p.classification), int(index),
                       p.isLastReturn());
            if (points.full())
                points.writeTo(writer);
            ++ptsNum;
        }
        m_ptsNum.store(ptsNum);
    }
    m_ptsNum.store(ptsNum);
    prefetcher.reset(); // its thread and blocks are not needed past the first pass
    if (!finishFirstPass(writer, points, haveOrigin, false))
        return;

    ConversionRules::Bins zBins;
    for (const auto& [raw, count] : stats.zRaw.sorted())
        zBins.emplace_back(double(raw) * header.scaleZ + header.offsetZ, count);
    const ConversionRules::SZRanges z = ConversionRules::lasZRanges(
        zBins, ptsNum, m_settings.minPtsPercentNoise, m_settings.pointNoiseCounter, header.minZ, header.maxZ);
    ConversionRules::Bins intensityKeys;
    for (int v = 0; v < 65536; ++v) {
        if (stats.intensities[size_t(v)])
            intensityKeys.emplace_back(double(ConversionRules::roundHalfUp(double(float(v) * 10000.0f))),
                                       stats.intensities[size_t(v)]);
    }
    const auto [minI, maxI] = ConversionRules::intensityRange(intensityKeys, ptsNum, m_settings.minPtsPercentNoise,
                                                              stats.minI, stats.maxI);
    if (maxI < minI) {
        emit error(tr("Error in intensity ranges!"));
        return;
    }
    if (z.autoMax < z.autoMin) {
        emit error(tr("Error in elevation ranges!"));
        return;
    }

    SCacheBox box;
    box.pointsCount = qint64(ptsNum);
    box.bbox.m_XMin = stats.minX;
    box.bbox.m_YMin = stats.minY;
    box.bbox.m_ZMin = z.lowZ;
    box.bbox.m_XMax = stats.maxX;
    box.bbox.m_YMax = stats.maxY;
    box.bbox.m_ZMax = z.highZ;
    box.minIntensity = minI;
    box.maxIntensity = maxI;
    box.origin = origin;
    box.minZ = z.autoMin;
    box.maxZ = z.autoMax;
    box.cubeSize = cubeEdge;
    QVector<int> classes;
    for (int c = 0; c < 256; ++c) {
        if (stats.classes[size_t(c)])
            classes.append(c);
    }
    if (!commitCache(writer, box, classes))
        return;
    if (totalPts - stats.noise != ptsNum) {
        emit publishPossibilityPointCloudError(tr("In the file ") + QFileInfo(f).fileName()
                                                   + tr(" sum of points is not correct. The file may have errors"),
                                               mlWarning);
    }
}
