#include "PointsInternal/HDDPointsCache.h"

#include "Common/BaseClass.h"
#include "PointsInternal/BBoxFileReader.h"
#include "PointsInternal/CacheFileReader.h"
#include "PointsInternal/CacheCheck.h"
#include "PointsInternal/CacheFileWriter.h"
#include "PointsInternal/CubeDigest.h"
#include "PointsInternal/cacheTools.h"

#include "Common/LogCategories.h"

#include <QDebug>
#include <QDir>
#include <QHash>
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
    // The record was compared with the cache when it was opened (CacheCheck::check); what it
    // holds of each cube's content is proven as the cube is read.
    QHash<QString, std::shared_ptr<CubeProof>> proofs;
    if (const std::optional<SCacheCheckRecord> record = CacheCheck::read(cacheFolder, cacheName))
        for (const SCacheCheckRecord::Cube& cube : record->cubes)
            if (cube.content)
                proofs.insert(cacheName + cube.name, std::make_shared<CubeProof>(*cube.content));
    for (const QString& name : cacheTools::listCubeFiles(cacheFolder, cacheName, naming))
        cubes.append(HDDCube(folder.absoluteFilePath(name), proofs.value(name)));
}

void HDDPointsCache::reportDamage(const QString& problem)
{
    QMutexLocker lock(&damageMutex);
    if (damaged.load())
        return;
    damageFound = problem;
    damaged.store(true);
    qCWarning(lcCache).noquote() << "HDDPointsCache - the cache of" << sourceName << "is damaged:" << problem;
    if (damageHandler)
        damageHandler(problem);
}

bool HDDPointsCache::isDamaged() const
{
    return damaged.load();
}

QString HDDPointsCache::damage() const
{
    QMutexLocker lock(&damageMutex);
    return damageFound;
}

void HDDPointsCache::setDamageHandler(std::function<void(const QString&)> handler)
{
    QMutexLocker lock(&damageMutex);
    damageHandler = std::move(handler);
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
