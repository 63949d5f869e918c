#include "cindrel/readFactory.h"

#include "cindrel/asciiCloudReader.h"
#include "cindrel/lasCloudReader.h"
#include "cindrel/ptsCloudReader.h"
#include "Common/LocalPath.h"


#include <memory>

namespace {

// The reader when it recognises the name (and may open it); none otherwise. `decided` tells
// whether the name was recognised, so that the next kind is not tried.
cloudReader* tryReader(std::unique_ptr<cloudReader> candidate, const QString& fileName,
                       bool* decided)
{
    *decided = candidate->formatRecognized(fileName);
    if (!*decided || !candidate->canOpen(fileName))
        return nullptr;
    return candidate.release();
}

} // namespace

readFactory::readFactory(QObject* parent) : QObject(parent) {}

cloudReader* readFactory::getReader(const QString& fileName)
{
    if (!LocalPath::exists(fileName))
        return nullptr;
    bool decided = false;
    cloudReader* reader = tryReader(std::make_unique<asciiCloudReader>(), fileName, &decided);
    if (!decided)
        reader = tryReader(std::make_unique<ptsCloudReader>(), fileName, &decided);
    if (!decided)
        reader = tryReader(std::make_unique<lasCloudReader>(), fileName, &decided);
    if (reader)
        reader->setParent(this);
    return reader;
}
