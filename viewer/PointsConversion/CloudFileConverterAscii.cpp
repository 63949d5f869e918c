// The ASCII path of the conversion job: text files with one point a line, their columns
// named by a .fmt file or guessed from the first line.
#include "PointsConversion/CloudFileConverter.h"

#include "PointsConversion/AsciiLayout.h"
#include "PointsConversion/detail/ConversionFailure.h"
#include "PointsConversion/detail/PointBlock.h"

#include "PointsInternal/CubeCacheWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <limits>
#include <map>

namespace {

// One line read as the path reads it: at most 1023 bytes (the rest of a longer line comes
// as the next line), cut at its line feed; text mode drops the carriage return.
struct LineReader {
    explicit LineReader(QFile& file) : file(file) {}
    bool next()
    {
        const qint64 n = file.readLine(buffer, sizeof buffer);
        if (n <= 0)
            return false;
        length = int(n);
        if (const char* lf = static_cast<const char*>(memchr(buffer, '\n', size_t(length))))
            length = int(lf - buffer);
        return true;
    }
    QFile& file;
    char buffer[AsciiLayout::kMaxLineBytes + 1];
    int length = 0;
};

SRGBA colorOf(const SAsciiPoint& p, ConversionRules::ColorDepth depth)
{
    switch (depth) {
    case ConversionRules::ColorDepth::None: return SRGBA(126, 126, 126, 255);
    case ConversionRules::ColorDepth::Bits16:
        return SRGBA(quint8(p.r >> 8), quint8(p.g >> 8), quint8(p.b >> 8), 255);
    case ConversionRules::ColorDepth::Bits8: break;
    }
    return SRGBA(quint8(p.r), quint8(p.g), quint8(p.b), 255);
}

struct SExtent {
    double min[3] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max(),
                     std::numeric_limits<double>::max()};
    double max[3] = {-std::numeric_limits<double>::max(), -std::numeric_limits<double>::max(),
                     -std::numeric_limits<double>::max()};
    bool empty = true;
    void add(const SAsciiPoint& p)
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

void CloudFileConverter::processASCIIFormat()
{
    const QString& f = m_fileToConvert;
    if (f.isEmpty()) {
        emit error(tr("No filename specified"));
        emit deleteCloudRequested(f);
        return;
    }
    const bool isPts = QFileInfo(f).suffix().compare("pts", Qt::CaseInsensitive) == 0;
    const QString xyzMessage = tr("Loading of ASCII files requires minimum XYZ (three coordinates) data fields");

    // Layout: the .fmt file's first line, else the first data line's column count.
    QString layoutString = "XYZ";
    bool fromFirstLine = false;
    int firstLineColumns = 0;
    QFile fmt(f + ".fmt");
    if (fmt.exists()) {
        if (fmt.open(QIODevice::ReadOnly | QIODevice::Text)) {
            const QString line = QString::fromLocal8Bit(fmt.readLine(AsciiLayout::kMaxLineBytes + 1)).trimmed();
            if (!line.isEmpty())
                layoutString = line;
        }
    } else {
        QFile source(f);
        if (!source.open(QIODevice::ReadOnly | QIODevice::Text)) {
            emit error(tr("Unable to open file: ") + f);
            return;
        }
        LineReader reader(source);
        if ((isPts && !reader.next()) || !reader.next()) {
            emit error(tr("Unable to read file: ") + f);
            emit deleteCloudRequested(f);
            return;
        }
        AsciiLayout::Tokens tokens;
        firstLineColumns = AsciiLayout::tokenize(reader.buffer, reader.length, tokens);
        layoutString = AsciiLayout::layoutForColumns(firstLineColumns);
        fromFirstLine = true;
    }
    AsciiLayout layout;
    const int letters = layout.resolvePositionsByString(layoutString);
    if (fromFirstLine && firstLineColumns < 3) {
        emit deleteCloudRequested(f);
        emit error(xyzMessage);
        return;
    }
    if (letters == 0) {
        emit error(xyzMessage);
        return;
    }

    if (QFileInfo(m_internalNameHdr).isFile()) {
        if (m_pureCatcheFile) {
            emit converted(f);
            return;
        }
        // ASCII caches are reused on the header copy alone: the .edit marker is not looked at.
        if (reuseCache(false))
            return;
    }
    removeCache();

    SPointBlock points(kBlockPoints, false);
    QFile source(f);
    if (!source.open(QIODevice::ReadOnly | QIODevice::Text)) {
        emit error(tr("Unable to open file: ") + f);
        return;
    }
    LineReader reader(source);
    const qint64 size = source.size();
    qint64 start = 0;
    if (isPts && reader.next())
        start = source.pos();

    // Colour sample: 5000 lines at even fractions of the file, each after a partial line.
    quint16 maxR = 0, maxG = 0, maxB = 0;
    double sampleMinZ = std::numeric_limits<double>::max(), sampleMaxZ = -std::numeric_limits<double>::max();
    SAsciiPoint pt;
    for (qint64 j = 0; j < 5000; ++j) {
        if (!source.seek(start + size * j / 5000) || !reader.next() || !reader.next())
            break;
        if (!layout.parseLine(reader.buffer, reader.length, pt))
            continue;
        maxR = std::max(maxR, pt.r);
        maxG = std::max(maxG, pt.g);
        maxB = std::max(maxB, pt.b);
        sampleMinZ = std::min(sampleMinZ, pt.z);
        sampleMaxZ = std::max(sampleMaxZ, pt.z);
    }
    const ConversionRules::ColorDepth depth = ConversionRules::colorDepth(maxR, maxG, maxB);

    // Size sample: 200 lines give the mean line length, hence the point count, and the extent.
    qint64 lineBytes = 0, lines = 0;
    SExtent extent;
    for (qint64 k = 0; k < 200; ++k) {
        if (!source.seek(start + k * size / 200) || !reader.next() || !reader.next())
            break;
        lineBytes += reader.length + 1;
        ++lines;
        if (layout.parseLine(reader.buffer, reader.length, pt))
            extent.add(pt);
    }
    const quint64 estimated = (lines > 0 && lineBytes > 0) ? quint64(size / (lineBytes / lines > 0 ? lineBytes / lines : 1)) : 0;
    const double cubeEdge = extent.empty
                                ? 256.0
                                : ConversionRules::getCubeSize(extent.max[0] - extent.min[0], extent.max[1] - extent.min[1],
                                                               extent.max[2] - extent.min[2], estimated);

    extent = SExtent();
    emit progressChanged(QString("[%1%]").arg(0), f);
    source.seek(0);
    if (isPts)
        reader.next();

    const QFileInfo base(m_internalNameXYZ);
    CubeCacheWriter writer(base.path(), base.fileName());
    setWriter(&writer);
    const auto unregister = qScopeGuard([this] { setWriter(nullptr); });

    ConversionRules::KeyHistogram zCentimetres;
    std::map<int, quint64> classCounts;
    float minI = 32767.0f, maxI = -32768.0f;
    SVector3d origin;
    bool haveOrigin = false;
    quint64 ptsNum = 0;
    int lastPercent = -1;
    pt = SAsciiPoint();
    bool stoppedInPass = false;
    while (reader.next()) {
        const int percent = size > 0 ? int(ConversionRules::roundHalfUp(double(source.pos()) / double(size) * 100.0)) : 100;
        if (percent != lastPercent) {
            lastPercent = percent;
            setPrec(percent);
            emit progressChanged(QString("[1/2 - %1%]").arg(percent), f);
            if (stopped()) {
                stoppedInPass = true;
                break;
            }
        }
        if (!layout.parseLine(reader.buffer, reader.length, pt))
            continue;
        if (m_settings.removeNoise && pt.cls == 7)
            continue;
        minI = std::min(minI, pt.intensity);
        maxI = std::max(maxI, pt.intensity);
        if (!haveOrigin) {
            origin = {pt.x, pt.y, pt.z};
            haveOrigin = true;
            asCacheWrite([&] { writer.begin(cubeEdge, origin); });
        }
        points.add(float(pt.x - origin.x), float(pt.y - origin.y), float(pt.z - origin.z), colorOf(pt, depth),
                   pt.intensity, short(pt.cls));
        zCentimetres.add(ConversionRules::roundHalfUp(pt.z * 100.0));
        ++classCounts[pt.cls];
        extent.add(pt);
        if (points.full())
            points.writeTo(writer);
        m_ptsNum.store(++ptsNum);
    }
    source.close();
    if (!finishFirstPass(writer, points, haveOrigin, stoppedInPass))
        return;

    ConversionRules::Bins zBins;
    for (const auto& [cm, count] : zCentimetres.sorted())
        zBins.emplace_back(double(cm) / 100.0, count);
    if (sampleMinZ > sampleMaxZ) {
        // No sample line was accepted (a file of a line or two): start from the extreme bins.
        sampleMinZ = zBins.front().first;
        sampleMaxZ = zBins.back().first;
    }
    const ConversionRules::SZRanges z = ConversionRules::asciiZRanges(
        zBins, ptsNum, m_settings.minPtsPercentNoise, m_settings.pointNoiseCounter, sampleMinZ, sampleMaxZ);

    SCacheBox box;
    box.pointsCount = qint64(ptsNum);
    box.bbox.m_XMin = extent.min[0];
    box.bbox.m_YMin = extent.min[1];
    box.bbox.m_ZMin = z.lowZ;
    box.bbox.m_XMax = extent.max[0];
    box.bbox.m_YMax = extent.max[1];
    box.bbox.m_ZMax = z.highZ;
    box.minIntensity = minI;
    box.maxIntensity = maxI;
    box.origin = origin;
    box.minZ = z.autoMin;
    box.maxZ = z.autoMax;
    box.cubeSize = cubeEdge;
    QVector<int> classes;
    for (const auto& entry : classCounts)
        classes.append(entry.first);
    if (!commitCache(writer, box, classes))
        return;
}
