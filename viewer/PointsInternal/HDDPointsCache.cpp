#include "PointsInternal/HDDPointsCache.h"

#include "Common/BaseClass.h"
#include "PointsInternal/BBoxFileReader.h"
#include "PointsInternal/CacheFileReader.h"
#include "PointsInternal/CacheFileWriter.h"
#include "PointsInternal/cacheTools.h"

#include <QDir>
#include <QMutexLocker>

namespace {
QString folderOf(const QString& cacheName, bool serverCache)
{
    return cacheTools::cacheRoot() + "/" + (serverCache ? QString("VexalServerCache/Temp/") : QString())
        + cacheName.left(CACHE_PREFIX_COUNT) + "/";
}
} // namespace

std::unique_ptr<CacheFileReader> HDDCube::getCacheFileReader() const
{
    return std::make_unique<CacheFileReader>(cacheFileName);
}

std::unique_ptr<CacheFileWriter> HDDCube::getCacheFileWriter() const
{
    CacheFileReader reader(cacheFileName);
    reader.begin();
    const SVector3d origin = reader.getOrigin();
    const SDoubleBBox box = reader.getBoundingBox();
    reader.finish();
    return std::make_unique<CacheFileWriter>(cacheFileName, origin, box);
}

HDDPointsCache::HDDPointsCache(QString source, bool server)
    : sourceName(std::move(source)), serverCache(server),
      cacheName(cacheTools::getEncryptedFileName(sourceName)), cacheFolder(folderOf(cacheName, server)),
      classesFile(cacheFolder + cacheName + ".classList")
{
    const QDir folder(cacheFolder);
    // The caches of server downloads are the merger's, whose cubes carry the copy's number.
    const cacheTools::CubeNaming naming = server ? cacheTools::CubeNaming::Merged : cacheTools::CubeNaming::Built;
    for (const QString& name : cacheTools::listCubeFiles(cacheFolder, cacheName, naming))
        cubes.append(HDDCube(folder.absoluteFilePath(name)));
}

QString HDDPointsCache::getBasePath() const
{
    return cacheFolder + cacheName;
}

std::unique_ptr<BBoxFileReader> HDDPointsCache::getBBoxFileReader() const
{
    return std::make_unique<BBoxFileReader>(getBasePath() + ".box");
}

QSet<short> HDDPointsCache::getClasses() const
{
    QMutexLocker lock(&classesMutex);
    return classesFile.getClasses();
}

bool HDDPointsCache::addClasses(const QSet<short>& newClasses)
{
    QMutexLocker lock(&classesMutex);
    const QSet<short> known = classesFile.getClasses();
    if (known.contains(newClasses))
        return true; // the list holds them already: nothing to write
    return classesFile.setClasses(known | newClasses);
}
