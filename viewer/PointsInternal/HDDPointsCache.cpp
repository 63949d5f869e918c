#include "PointsInternal/HDDPointsCache.h"

#include "Common/BaseClass.h"
#include "Common/LocalPath.h"
#include "PointsInternal/CacheBoxFile.h"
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

HDDPointsCache::HDDPointsCache(QString source, bool server, std::optional<CacheCheckRecordPtr> checked)
    : sourceName(std::move(source)), serverCache(server),
      cacheName(cacheTools::getEncryptedFileName(sourceName)), cacheFolder(folderOf(cacheName, server)),
      classesFile(cacheFolder + cacheName + ".classList")
{
    // The caches of server downloads are the merger's, whose cubes carry the copy's number.
    const cacheTools::CubeNaming naming = server ? cacheTools::CubeNaming::Merged : cacheTools::CubeNaming::Built;
    // The record as the check that opened the cache read it and compared it with the cache:
    // read once, so what the cubes are proven by is what was checked. What it holds of each
    // cube's content is proven as the cube is read.
    if (!checked) {
        const CacheCheck::Verdict verdict = CacheCheck::check(LocalPath::absolute(cacheFolder), cacheName, naming);
        checked = verdict.record;
        // A cache that fails its check is damaged from the start: nothing is drawn from it.
        if (!verdict.whole()) {
            damageFound = verdict.text();
            damaged.store(true);
            qCWarning(lcCache).noquote() << "HDDPointsCache - the cache of" << sourceName
                                         << "is damaged:" << damageFound;
        }
    }
    QHash<QString, std::shared_ptr<CubeProof>> proofs;
    if (const CacheCheckRecordPtr& record = *checked)
        for (const SCacheCheckRecord::Cube& cube : record->cubes)
            if (cube.content)
                proofs.insert(cacheName + cube.name, std::make_shared<CubeProof>(*cube.content, record->highestClass));
    for (const QString& name : cacheTools::listCubeFiles(cacheFolder, cacheName, naming))
        cubes.append(HDDCube(LocalPath::absolute(cacheFolder + name), proofs.value(name)));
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
    // Found before anyone listened (the check at construction): the new owner learns it now.
    if (damaged.load() && damageHandler)
        damageHandler(damageFound);
}

QString HDDPointsCache::getBasePath() const
{
    return cacheFolder + cacheName;
}

std::optional<SCacheBox> HDDPointsCache::summary() const
{
    QMutexLocker lock(&summaryMutex);
    if (!summaryRead)
        summaryRead = CacheBoxFile::read(getBasePath() + ".box");
    return summaryRead;
}

QSet<quint16> HDDPointsCache::getClasses() const
{
    QMutexLocker lock(&classesMutex);
    return classesFile.getClasses();
}

bool HDDPointsCache::addClasses(const QSet<quint16>& newClasses, QString* problem, int* systemError)
{
    QMutexLocker lock(&classesMutex);
    const QSet<quint16> known = classesFile.getClasses();
    if (known.contains(newClasses))
        return true; // the list holds them already: nothing to write
    return classesFile.setClasses(known | newClasses, problem, systemError);
}
