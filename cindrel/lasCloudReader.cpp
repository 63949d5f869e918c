#include "cindrel/lasCloudReader.h"

#include "las/LasPointBlock.h"
#include "las/LasReader.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <exception>

lasCloudReader::lasCloudReader(QObject* parent)
    : cloudReader(parent), m_block(std::make_unique<LasPointBlock>())
{
}

lasCloudReader::~lasCloudReader() = default;

bool lasCloudReader::formatRecognized(const QString& fileName)
{
    const QString suffix = suffixOf(fileName);
    return suffix == QLatin1String("las") || suffix == QLatin1String("laz");
}

bool lasCloudReader::openFile(const QString& fileName)
{
    closeFile();
    m_fileName = fileName;
    if (!QFileInfo::exists(fileName)) {
        m_errorText = QStringLiteral("%1: file does not exist").arg(fileName);
        return false;
    }
    try {
        reader = std::make_unique<LasReader>(QFile::encodeName(fileName).toStdString());
    } catch (const std::exception& e) {
        reader.reset();
        m_errorText = QString::fromLocal8Bit(e.what());
        qDebug().noquote() << "lasCloudReader::openFile -" << m_errorText;
        return false;
    }
    const LasHeader& h = reader->header();
    xMax = h.maxX;
    yMax = h.maxY;
    zMax = h.maxZ;
    xMin = h.minX;
    yMin = h.minY;
    zMin = h.minZ;
    pointCount = qint64(reader->pointCount());
    return true;
}

void lasCloudReader::closeFile()
{
    reader.reset();
}

bool lasCloudReader::getMinMax(QVector<double>& values)
{
    fillMinMax(values);
    return true;
}

bool lasCloudReader::blockRead(int blockSize, std::vector<CCPoint>& points)
{
    points.clear();
    if (!reader || blockSize <= 0)
        return false;
    std::size_t got = 0;
    try {
        got = reader->readBlock(*m_block, std::size_t(blockSize));
    } catch (const std::exception& e) {
        // A file cut short or damaged inside: the points before stay delivered.
        m_errorText = QString::fromLocal8Bit(e.what());
        qDebug().noquote() << "lasCloudReader::blockRead -" << m_errorText;
        reader.reset();
        return false;
    }
    points.reserve(got);
    for (std::size_t i = 0; i < got; ++i) {
        const LasPoint& p = m_block->points[i];
        points.emplace_back(p.x, p.y, p.z, p.intensity, p.classification, p.red, p.green, p.blue);
    }
    return got == std::size_t(blockSize);
}

bool lasCloudReader::calclulateRgbMinMax()
{
    rMax = gMax = bMax = rMin = gMin = bMin = iMax = iMin = 0;
    std::vector<CCPoint> block;
    bool more = true;
    while (more) {
        more = blockRead(100000, block);
        takeColourExtremes(block);
    }
    return true;
}
