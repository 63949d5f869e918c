#include "cindrel/ptsCloudReader.h"

ptsCloudReader::ptsCloudReader(QObject* parent) : asciiCloudReader(parent)
{
    formatList = {QStringLiteral("pts")};
    declim = Mixed;
}

void ptsCloudReader::prepareToReadPoints()
{
    const char* b = nullptr;
    const char* e = nullptr;
    readLine(&b, &e);
}

bool ptsCloudReader::openFile(const QString& fileName)
{
    if (!openStream(fileName))
        return false;
    prepareToReadPoints();
    return true;
}

bool ptsCloudReader::prepareMinMax()
{
    // The extremes cover the points only, whatever was read before.
    rewind();
    prepareToReadPoints();
    return asciiCloudReader::prepareMinMax();
}
