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
    if (!readLine(&b, &e))
        return;
    // A count is one whole number; any other first line (as this converter writes .pts files,
    // one point a line) is read as the others are.
    TextPointLine::Tokens tokens;
    if (!TextPointLine::isCountLine(tokens, TextPointLine::tokenize(b, e, tokens)))
        rewind();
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
