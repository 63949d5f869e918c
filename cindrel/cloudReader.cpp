/*
 * Supplies the answers of a point reader whose subclass offers nothing better: names are accepted,
 * the extremes passes succeed without reading, and there is no stored scaling or LAS block.
 * Subclasses fill the shared extremes and point count, which fillMinMax and getPointNumber hand
 * out.
 */
#include "cindrel/cloudReader.h"

#include <QFileInfo>

#include <algorithm>

cloudReader::cloudReader(QObject* parent) : QObject(parent) {}

cloudReader::~cloudReader() = default;

bool cloudReader::canOpen(const QString&)
{
    return true;
}

bool cloudReader::prepareMinMax()
{
    return true;
}

bool cloudReader::calclulateRgbMinMax()
{
    return true;
}

QStringList cloudReader::headerDisagreements(qint64, const double[3], const double[3]) const
{
    return {};
}

bool cloudReader::storedScaling(double[3], double[3]) const
{
    return false;
}

bool cloudReader::coordinateSteps(double step[3]) const
{
    // storedScaling writes both arrays, so the offset needs a place although only the step is
    // wanted.
    double offset[3];
    return storedScaling(step, offset);
}

qint64 cloudReader::getPointNumber()
{
    return pointCount;
}

QString cloudReader::suffixOf(const QString& fileName)
{
    // SURVEY.LAS is a LAS file as survey.las is: the viewer takes suffixes in any case too.
    return QFileInfo(fileName).suffix().toLower();
}

void cloudReader::fillMinMax(QVector<double>& values) const
{
    values = {xMax, yMax, zMax, xMin, yMin, zMin,
              double(rMax), double(gMax), double(bMax), double(rMin), double(gMin), double(bMin),
              double(iMax), double(iMin)};
}

void cloudReader::takeColourExtremes(const std::vector<CCPoint>& points)
{
    for (const CCPoint& p : points) {
        // Builds on what the members already hold, so calls add up block by block; a new pass must
        // zero them first.
        rMax = std::max(rMax, p.R);
        gMax = std::max(gMax, p.G);
        bMax = std::max(bMax, p.B);
        iMax = std::max(iMax, p.intens);
        rMin = std::min(rMin, p.R);
        gMin = std::min(gMin, p.G);
        bMin = std::min(bMin, p.B);
        iMin = std::min(iMin, p.intens);
    }
}

std::ptrdiff_t cloudReader::lasBlock(LasPointBlock&)
{
    return -1;
}
