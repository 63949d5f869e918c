#include "PointsInternal/CacheMerger.h"

#include "Common/ErrorText.h"
#include "Common/LocalPath.h"
#include "PointsInternal/CacheFileReader.h"
#include "PointsInternal/ClassesFile.h"
#include "PointsInternal/cacheTools.h"

#include "Common/BaseClass.h"
#include "Common/FileReplace.h"
#include "Common/TempFilePool.h"
#include "Common/LogCategories.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

QString SMergeReport::problems() const
{
    QStringList parts;
    if (!errors.isEmpty())
        parts << errors;
    if (!rejectedNames.isEmpty())
        parts << QObject::tr("Rejected cube names: %1").arg(rejectedNames.join(", "));
    if (!missingCubes.isEmpty())
        parts << QObject::tr("Missing cubes: %1").arg(missingCubes.join(", "));
    if (!failedCubes.isEmpty())
        parts << QObject::tr("Cubes not copied: %1").arg(failedCubes.join(", "));
    if (!missingSummaries.isEmpty())
        parts << QObject::tr("Missing summaries: %1").arg(missingSummaries.join(", "));
    return parts.join("\n");
}

CacheMerger::CacheMerger(QString root, QObject* parent)
    : QObject(parent)
    , cacheRoot(std::move(root))
{
}

CacheMerger::CacheMerger()
    : CacheMerger(cacheTools::cacheRoot())
{
}

namespace {
// The grid index of a downloaded cube, whose cache name is a plain name before the first "_";
// a cube of a merged cache on the server carries a copy number too.
std::optional<cacheTools::SCubeName> downloadedCube(const QString& name)
{
    static const QRegularExpression plain(QRegularExpression::anchoredPattern("[A-Za-z0-9]+"));
    const QString cache = name.section('_', 0, 0);
    if (!plain.match(cache).hasMatch())
        return std::nullopt;
    if (auto cube = cacheTools::cubeOf(cache, name, cacheTools::CubeNaming::Built))
        return cube;
    return cacheTools::cubeOf(cache, name, cacheTools::CubeNaming::Merged);
}
} // namespace

bool CacheMerger::isCubeFileName(const QString& name)
{
    return downloadedCube(name).has_value();
}

bool CacheMerger::isTargetName(const QString& name)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern("[A-Za-z0-9_-]{4,}"));
    return pattern.match(name).hasMatch();
}

QString CacheMerger::getCacheDirPath(const QString& name) const
{
    return cacheRoot + "/" + name.left(CACHE_PREFIX_COUNT) + "/";
}

QString CacheMerger::getServerCacheDirPath(const QString& name) const
{
    return cacheRoot + "/VexalServerCache/Downloaded/" + name.left(CACHE_PREFIX_COUNT) + "/";
}

QString CacheMerger::getTempServerCacheDirPath(const QString& name) const
{
    return cacheRoot + "/VexalServerCache/Temp/" + name.left(CACHE_PREFIX_COUNT) + "/";
}

QStringList CacheMerger::getCacheNames(const QStringList& list)
{
    QStringList names;
    for (const QString& name : list) {
        const QString cache = name.section('_', 0, 0);
        if (!names.contains(cache))
            names.append(cache);
    }
    return names;
}

SDoubleBBox CacheMerger::heldExtent(CacheFileReader& reader)
{
    SDoubleBBox held;
    SDoubleBBox_init(held);
    // The extent of the coordinates as stored, about the cube's origin: adding the origin keeps
    // their order, so it is added to the ends alone.
    constexpr float kInf = std::numeric_limits<float>::infinity();
    float low[3] = {kInf, kInf, kInf};
    float high[3] = {-kInf, -kInf, -kInf};
    bool any = false;
    std::vector<float> xyz(size_t(CacheFile::getBufferSize()) * 3);
    while (const uint n = reader.readBuffers(xyz.data(), nullptr, nullptr, nullptr, nullptr, nullptr)) {
        for (uint i = 0; i < n; ++i) {
            const float* p = &xyz[size_t(i) * 3];
            if (!std::isfinite(p[0]) || !std::isfinite(p[1]) || !std::isfinite(p[2]))
                continue;
            any = true;
            for (int k = 0; k < 3; ++k) {
                low[k] = std::min(low[k], p[k]);
                high[k] = std::max(high[k], p[k]);
            }
        }
    }
    if (!any)
        return held;
    const SVector3d o = reader.getOrigin();
    held.m_XMin = o.x + low[0];
    held.m_YMin = o.y + low[1];
    held.m_ZMin = o.z + low[2];
    held.m_XMax = o.x + high[0];
    held.m_YMax = o.y + high[1];
    held.m_ZMax = o.z + high[2];
    return held;
}

SDoubleBBox CacheMerger::cloudExtent() const
{
    // What the views fit and the clipping box is reset to: the points the copied cubes hold,
    // within their cells (a point a cube holds beyond its cell widens nothing). The cells alone
    // round the cloud out to whole cubes, which can leave most of that box empty.
    if (pointsBox.m_XMin > pointsBox.m_XMax)
        return bbox;
    SDoubleBBox e;
    e.m_XMin = std::clamp(pointsBox.m_XMin, bbox.m_XMin, bbox.m_XMax);
    e.m_YMin = std::clamp(pointsBox.m_YMin, bbox.m_YMin, bbox.m_YMax);
    e.m_ZMin = std::clamp(pointsBox.m_ZMin, bbox.m_ZMin, bbox.m_ZMax);
    e.m_XMax = std::clamp(pointsBox.m_XMax, bbox.m_XMin, bbox.m_XMax);
    e.m_YMax = std::clamp(pointsBox.m_YMax, bbox.m_YMin, bbox.m_YMax);
    e.m_ZMax = std::clamp(pointsBox.m_ZMax, bbox.m_ZMin, bbox.m_ZMax);
    return e;
}

void CacheMerger::uniteBox(const SDoubleBBox& box)
{
    if (!isBBoxInitialized) {
        bbox = box;
        isBBoxInitialized = true;
        return;
    }
    bbox.m_XMin = std::min(bbox.m_XMin, box.m_XMin);
    bbox.m_YMin = std::min(bbox.m_YMin, box.m_YMin);
    bbox.m_ZMin = std::min(bbox.m_ZMin, box.m_ZMin);
    bbox.m_XMax = std::max(bbox.m_XMax, box.m_XMax);
    bbox.m_YMax = std::max(bbox.m_YMax, box.m_YMax);
    bbox.m_ZMax = std::max(bbox.m_ZMax, box.m_ZMax);
}

SMergeReport CacheMerger::merge(QStringList cacheFilesNames, QString targetCacheName, bool serverCache)
{
    SMergeReport report;
    if (targetCacheName.size() < CACHE_PREFIX_COUNT) {
        qCDebug(lcCache) << "CacheMerger : too short target cache name";
        report.errors << tr("The target cache name '%1' is too short").arg(targetCacheName);
        return report;
    }
    if (!isTargetName(targetCacheName)) {
        qWarning() << "CacheMerger : target cache name is not a plain name:" << targetCacheName;
        report.errors << tr("The target cache name '%1' is not a plain name").arg(targetCacheName);
        return report;
    }
    const QString target = serverCache ? getTempServerCacheDirPath(targetCacheName)
                                       : getCacheDirPath(targetCacheName);
    QDir().mkpath(target);
    // A cache merged earlier under the name (an earlier download of the same name) goes whole:
    // cubes of it beyond this merge's copies would be read as part of the new one.
    if (!cacheTools::removeCacheFiles(target, targetCacheName, cacheTools::CubeNaming::Merged))
        qWarning() << "CacheMerger : the earlier cache" << target + targetCacheName << "cannot be removed whole";

    isBBoxInitialized = false;
    bbox = SDoubleBBox();
    SDoubleBBox_init(pointsBox);
    int id = 0;
    QStringList accepted;
    const int total = int(cacheFilesNames.size());
    for (const QString& name : std::as_const(cacheFilesNames)) {
        if (!isCubeFileName(name)) {
            qWarning() << "CacheMerger : not a cube file name, ignored:" << name;
            report.rejectedNames << name;
            continue;
        }
        accepted << name;
        const QString source = (serverCache ? getServerCacheDirPath(name) : getCacheDirPath(name)) + name;
        if (!LocalPath::exists(source)) {
            qCDebug(lcCache) << "CacheMerger : file" << QFileInfo(source).absoluteFilePath() << "don't exists";
            report.missingCubes << name;
            continue;
        }
        // The copy's number takes the place of one the downloaded cube had: the merged cache's
        // cubes are named one way only (cacheTools::CubeNaming::Merged).
        const cacheTools::SCubeName cube = *downloadedCube(name);
        const QString targetFile = cacheTools::cubeFileName(target + targetCacheName, cube.x, cube.y, cube.z, id);
        ++id;
        // A cube left by an earlier merge under the same name is replaced.
        if (!FileReplace::copyFile(source, targetFile)) {
            qCDebug(lcCache) << "CacheMerger : cannot copy file" << source;
            report.failedCubes << name;
            continue;
        }
        try {
            CacheFileReader reader(targetFile);
            reader.begin();
            const SDoubleBBox cubeBox = reader.getBoundingBox();
            const qint64 points = reader.getNumberOfPointsInFile();
            const SDoubleBBox held = heldExtent(reader);
            reader.finish();
            uniteBox(cubeBox);
            SDoubleBBox_SumRange(pointsBox, held);
            report.pointsCount += points;
            ++report.copiedCubes;
        } catch (const std::exception& e) {
            qWarning() << "CacheMerger :" << e.what();
            report.failedCubes << name;
            TempFilePool::getInstance().closeAll();
            QFile::remove(targetFile);
        }
        emit progress(int(100.0 * id / total));
    }
    TempFilePool::getInstance().closeAll();

    SBoxFile record;
    QSet<int> classes;
    bool first = true;
    for (const QString& cache : getCacheNames(accepted)) {
        const QString folder = serverCache ? getServerCacheDirPath(cache) : getCacheDirPath(cache);
        const QString boxPath = folder + cache + ".box";
        const QString classPath = folder + cache + ".classList";
        bool boxOk = false;
        bool classesOk = false;
        const SBoxFile box = readBoxFile(boxPath, &boxOk);
        const QSet<int> codes = readClassFile(classPath, &classesOk);
        if (!boxOk || !classesOk) {
            qCDebug(lcCache) << "CacheMerger : file '" << (boxOk ? classPath : boxPath) << "' don't exists";
            report.missingSummaries << cache;
            continue;
        }
        record = first ? box : mergeBoxFiles(record, box);
        classes = first ? codes : classes.unite(codes);
        first = false;
    }
    record.pointsCount = report.pointsCount;
    try {
        writeBoxFile(record, target + targetCacheName + ".box");
    } catch (const std::exception& e) {
        report.errors << userErrorText(e);
    }
    if (!writeClassFile(classes, target + targetCacheName + ".classList"))
        report.errors << tr("Cannot write %1").arg(target + targetCacheName + ".classList");
    return report;
}

CacheMerger::SBoxFile CacheMerger::readBoxFile(const QString& path, bool* ok)
{
    SBoxFile record;
    const std::optional<SCacheBox> box = CacheBoxFile::read(path);
    *ok = box.has_value();
    if (!box)
        return record;
    record.pointsCount = box->pointsCount;
    record.bbox = box->bbox;
    record.minIntensity = box->minIntensity;
    record.maxIntensity = box->maxIntensity;
    record.origin = box->origin;
    record.minZ = box->minZ;
    record.maxZ = box->maxZ;
    qCDebug(lcCache) << "sBoxFile.bbox = " << "bbox = " << record.bbox.m_XMin << record.bbox.m_YMin
             << record.bbox.m_ZMin << record.bbox.m_XMax << record.bbox.m_YMax << record.bbox.m_ZMax;
    return record;
}

CacheMerger::SBoxFile CacheMerger::mergeBoxFiles(const SBoxFile& a, const SBoxFile& b)
{
    SBoxFile m = a;
    m.pointsCount = a.pointsCount + b.pointsCount;
    m.bbox.m_XMin = std::min(a.bbox.m_XMin, b.bbox.m_XMin);
    m.bbox.m_YMin = std::min(a.bbox.m_YMin, b.bbox.m_YMin);
    m.bbox.m_ZMin = std::min(a.bbox.m_ZMin, b.bbox.m_ZMin);
    m.bbox.m_XMax = std::max(a.bbox.m_XMax, b.bbox.m_XMax);
    m.bbox.m_YMax = std::max(a.bbox.m_YMax, b.bbox.m_YMax);
    m.bbox.m_ZMax = std::max(a.bbox.m_ZMax, b.bbox.m_ZMax);
    m.minIntensity = std::min(a.minIntensity, b.minIntensity);
    m.maxIntensity = std::max(a.maxIntensity, b.maxIntensity);
    m.minZ = std::min(a.minZ, b.minZ);
    m.maxZ = std::max(a.maxZ, b.maxZ);
    return m;
}

void CacheMerger::writeBoxFile(const SBoxFile& record, const QString& path) const
{
    SCacheBox box;
    box.pointsCount = record.pointsCount;
    box.bbox = cloudExtent();
    box.minIntensity = record.minIntensity;
    box.maxIntensity = record.maxIntensity;
    box.origin = record.origin;
    box.minZ = record.minZ;
    box.maxZ = record.maxZ;
    box.cubeSize = 0.0;
    CacheBoxFile::write(path, box);
}

QSet<int> CacheMerger::readClassFile(const QString& path, bool* ok)
{
    QSet<int> set;
    QFile file(path);
    *ok = false;
    if (!file.open(QIODevice::ReadOnly))
        return set;
    const std::optional<QVector<int>> codes = ClassesFile::decode(file.readAll());
    if (!codes)
        return set;
    *ok = true;
    for (int c : *codes)
        set.insert(c);
    return set;
}

bool CacheMerger::writeClassFile(const QSet<int>& set, const QString& path)
{
    QVector<int> codes(set.begin(), set.end());
    std::sort(codes.begin(), codes.end());
    return ClassesFile::writeCodes(path, codes);
}
