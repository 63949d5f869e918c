#include "cindrel/asciiCloudReader.h"
#include "Common/LocalPath.h"
#include "Common/LogCategories.h"

#include <QDebug>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int kScanBlock = 16384;

// The finest step taken from a text's numbers: finer ones are digits of computed values more
// than of a measurement, and no LAS record holds a survey's span at them.
constexpr int kMostDecimals = 9;
constexpr double kPow10[kMostDecimals + 1] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};

// Raises `decimals` to the fewest at which v is whole in steps of a tenth to that power, to
// within the rounding its reading and the scaling give (a few units of the last place).
inline void takeDecimals(double v, int& decimals)
{
    while (decimals < kMostDecimals) {
        const double scaled = v * kPow10[decimals];
        if (std::fabs(scaled - std::nearbyint(scaled)) <= std::fabs(scaled) * 4e-15)
            return;
        ++decimals;
    }
}

} // namespace

asciiCloudReader::asciiCloudReader(QObject* parent) : cloudReader(parent)
{
    formatList = {QStringLiteral("asc"), QStringLiteral("ascii"), QStringLiteral("xyz"),
                  QStringLiteral("txt")};
}

asciiCloudReader::~asciiCloudReader() = default;

bool asciiCloudReader::canOpen(const QString& fileName)
{
    const QString suffix = suffixOf(fileName);
    return std::any_of(formatList.cbegin(), formatList.cend(),
                       [&](const QString& f) { return suffix.contains(f); });
}

bool asciiCloudReader::formatRecognized(const QString& fileName)
{
    return formatList.contains(suffixOf(fileName));
}

bool asciiCloudReader::openFile(const QString& fileName)
{
    m_warningText.clear();
    m_errorText.clear();
    m_file = std::make_unique<TextPointFile>(fileName);
    switch (m_file->open()) {
    case TextPointFile::Opened::Points:
        m_headerNotice = m_file->headerNotice();
        m_warningText = m_headerNotice;
        m_intensityShift = holdsSignedIntensities(fileName) ? kScannerIntensityShift : 0;
        return true;
    case TextPointFile::Opened::NoPointLine:
        // No points: an empty file says nothing, any other is said (a file of names alone, of
        // lines too long).
        if (m_file->size() > 0)
            m_warningText = m_file->errorText();
        m_file.reset();
        return true;
    case TextPointFile::Opened::CannotOpen:
        if (!LocalPath::exists(fileName)) {
            qCDebug(lcConversion) << "file dosen't exists";
            m_errorText = QStringLiteral("%1: file does not exist").arg(fileName);
        } else {
            m_errorText = m_file->errorText();
        }
        m_file.reset();
        return false;
    case TextPointFile::Opened::TooFewColumns:
    case TextPointFile::Opened::LayoutFile:
    case TextPointFile::Opened::Refused:
        break;
    }
    m_errorText = m_file->errorText() + QStringLiteral("; the file is not converted");
    m_file.reset();
    return false;
}

void asciiCloudReader::closeFile()
{
    if (m_file)
        m_file->close();
}

bool asciiCloudReader::blockRead(int blockSize, std::vector<CCPoint>& points)
{
    points.clear();
    if (!m_file)
        return false;
    TextPointLine::SValues v;
    while (int(points.size()) < blockSize) {
        if (!m_file->next(v)) {
            if (!m_file->readError().isEmpty())
                m_errorText = m_file->readError();
            // Said once, after the pass: what the lines hold and the layout does not read.
            const QString unread = m_file->unreadColumnsText();
            m_warningText = m_headerNotice;
            if (!unread.isEmpty())
                m_warningText += (m_warningText.isEmpty() ? QString() : QStringLiteral("; ")) + unread;
            return false;
        }
        CCPoint& p = points.emplace_back();
        p.X = v.x;
        p.Y = v.y;
        p.Z = v.z;
        // A line without intensity has the converter's one default in every output: the
        // record's, which its LAS and text outputs write, is the cache's too.
        const bool hasIntensity = m_file->pointLayout().has(TextPointLine::FieldIntensity);
        p.intensityRead = hasIntensity ? float(v.intensity) : float(p.intens);
        if (hasIntensity && !m_intensitiesKept) {
            bool clamped = false;
            bool fraction = false;
            p.intens = CCPoint::toField16(v.intensity + m_intensityShift, clamped, fraction);
            if (m_intensityShift != 0)
                m_file->changes().shiftIntensity(m_intensityShift);
            if (clamped || fraction) [[unlikely]] {
                const QByteArray read = QByteArray::number(v.intensity, 'g', 12);
                const std::string_view token(read.constData(), std::size_t(read.size()));
                if (clamped)
                    m_file->changes().clamp(ReadChanges::Intensity, m_file->lineNumber(), token, p.intens);
                else
                    m_file->changes().roundFraction(ReadChanges::Intensity, m_file->lineNumber(), token, p.intens);
            }
        }
        p.R = v.red;
        p.G = v.green;
        p.B = v.blue;
        p.classification = v.cls;
    }
    return true;
}

bool asciiCloudReader::holdsSignedIntensities(const QString& fileName) const
{
    if (QFileInfo(fileName).suffix().compare(QLatin1String("pts"), Qt::CaseInsensitive) != 0)
        return false;
    // Scanners write a point's intensity from -2048 on: the first value that a plain 0..2047
    // would not hold tells which. Most scanner files tell at their first lines.
    TextPointFile file(fileName);
    if (file.open() != TextPointFile::Opened::Points
        || (file.hasLayoutFile() && !file.layout().has(TextPointLine::FieldIntensity)))
        return false;
    // A file whose first points hold no intensity is no scanner's: its rest is not read for one.
    constexpr qint64 kPointsWithoutIntensity = 10000;
    qint64 without = 0;
    TextPointLine::SValues v;
    while (file.next(v)) {
        if (!file.pointLayout().has(TextPointLine::FieldIntensity)) {
            if (++without == kPointsWithoutIntensity)
                return false;
            continue;
        }
        if (v.intensity < 0.0)
            return v.intensity >= -double(kScannerIntensityShift);
        if (v.intensity >= double(kScannerIntensityShift))
            return false;
    }
    return false;
}

const ReadChanges* asciiCloudReader::readChanges() const
{
    return m_file ? &m_file->changes() : nullptr;
}

qint64 asciiCloudReader::skippedLines() const
{
    return m_file ? m_file->rejected().count() : 0;
}

QString asciiCloudReader::skippedLinesText() const
{
    return m_file ? m_file->rejected().text() : QString();
}

bool asciiCloudReader::prepareMinMax()
{
    pointCount = 0;
    xMax = yMax = zMax = std::numeric_limits<double>::lowest();
    xMin = yMin = zMin = std::numeric_limits<double>::max();
    rMax = gMax = bMax = rMin = gMin = bMin = iMax = iMin = 0;
    std::fill(std::begin(m_decimals), std::end(m_decimals), 0);
    if (m_file)
        m_file->rewind();
    std::vector<CCPoint> block;
    block.reserve(kScanBlock);
    bool more = true;
    while (more) {
        more = blockRead(kScanBlock, block);
        for (const CCPoint& p : block) {
            xMax = std::max(xMax, p.X);
            yMax = std::max(yMax, p.Y);
            zMax = std::max(zMax, p.Z);
            xMin = std::min(xMin, p.X);
            yMin = std::min(yMin, p.Y);
            zMin = std::min(zMin, p.Z);
            takeDecimals(p.X, m_decimals[0]);
            takeDecimals(p.Y, m_decimals[1]);
            takeDecimals(p.Z, m_decimals[2]);
        }
        takeColourExtremes(block);
        pointCount += qint64(block.size());
    }
    minMaxReady = true;
    return true;
}

bool asciiCloudReader::getMinMax(QVector<double>& values)
{
    if (!minMaxReady)
        prepareMinMax();
    fillMinMax(values);
    return true;
}

qint64 asciiCloudReader::getPointNumber()
{
    if (!minMaxReady)
        prepareMinMax();
    return pointCount;
}

bool asciiCloudReader::coordinateSteps(double step[3]) const
{
    if (minMaxReady && pointCount > 0) {
        for (int a = 0; a < 3; ++a)
            step[a] = 1.0 / kPow10[m_decimals[a]];
        return true;
    }
    // After a point pass: the decimals its lines were written to, each axis its own.
    if (!m_file)
        return false;
    for (int a = 0; a < 3; ++a)
        step[a] = 1.0 / kPow10[std::clamp(m_file->finestDecimals(a), 0, kMostDecimals)];
    return true;
}
