/*
 * Reads as asciiCloudReader does, with the base's format list replaced by "pts" alone.
 */
#include "cindrel/ptsCloudReader.h"

ptsCloudReader::ptsCloudReader(QObject* parent) : asciiCloudReader(parent)
{
    formatList = {QStringLiteral("pts")};
}
