#pragma once
// A cloud's cube cache on disk: its cube files (listed once, at construction), its class
// list and the box file. Shared by all providers and disk editors of one cloud through
// HDDPointsCachePtr. The class list is guarded by a mutex: the disk editor rewrites it on the
// GUI thread while feed threads ask for the classes. Each cube comes with the proof its
// build recorded in the cache's check record (CacheCheck, CubeDigest), which its readers
// prove it by as they read it; any fault a reader finds makes the whole cache damaged, and
// nothing more is drawn from it. Thread-safe.
#include "PointsInternal/CacheBoxFile.h"
#include "PointsInternal/CacheCheck.h"
#include "PointsInternal/ClassesFile.h"

#include <QList>
#include <QMutex>
#include <QSet>
#include <QSharedPointer>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class CubeProof;
class CacheFileReader;
class CacheFileWriter;

// One cube file of a cache. Plain value.
class HDDCube {
public:
    explicit HDDCube(QString cacheFileName, std::shared_ptr<CubeProof> proof = nullptr)
        : cacheFileName(std::move(cacheFileName)), proof(std::move(proof))
    {
    }
    QString getCacheFileName() const { return cacheFileName; }
    // What the cube's build recorded of its content; null for a cache whose record holds no
    // digests (an earlier build's, a merged server download's).
    std::shared_ptr<CubeProof> getProof() const { return proof; }
    std::unique_ptr<CacheFileReader> getCacheFileReader() const;
    // A writer over the file with the origin and box of its header (read on every call).
    std::unique_ptr<CacheFileWriter> getCacheFileWriter() const;

private:
    QString cacheFileName;
    std::shared_ptr<CubeProof> proof;
};

class HDDPointsCache {
public:
    // Finds the cube files of `sourceName` under the cache root (cacheTools::cacheRoot());
    // a server cache lies in "VexalServerCache/Temp/". The cubes are proven by the record of
    // `checked`, the check that opened the cache (CacheCheck::check: a null record, none);
    // without one the cache is checked here, and its record taken from that check.
    explicit HDDPointsCache(QString sourceName, bool serverCache = false,
                            std::optional<CacheCheckRecordPtr> checked = std::nullopt);

    QString getSourceName() const { return sourceName; }
    bool isServerCache() const { return serverCache; }
    // The cache's folder with a trailing "/", and its file names without extension.
    QString getCacheFolder() const { return cacheFolder; }
    QString getBasePath() const;
    // The cache's summary (count, box, intensities), read once from its box file: the cubes
    // are fixed after construction, and the summary is theirs. None while it cannot be read
    // (read again at the next call).
    std::optional<SCacheBox> summary() const;

    QSet<quint16> getClasses() const;
    // Adds classes to the class list and rewrites its file when one is new; false when it
    // cannot be written (`problem`: the writer's reason and its errno or 0), the list as it was.
    bool addClasses(const QSet<quint16>& newClasses, QString* problem = nullptr, int* systemError = nullptr);

    QList<HDDCube> cubes; // fixed after construction

    // A reader found the cache damaged (`problem` names the file and what is wrong with it):
    // the first report is kept and handed to the damage handler, on the reporting thread; the
    // readers draw nothing from the cache from then on.
    void reportDamage(const QString& problem);
    bool isDamaged() const;
    QString damage() const;
    // Who learns of the damage (the cache's owner), at once when it was found already; an empty
    // handler: none. Once this returns, the handler it replaced is not running and is not
    // called again.
    void setDamageHandler(std::function<void(const QString& problem)> handler);

private:
    QString sourceName;
    bool serverCache;
    QString cacheName;
    QString cacheFolder;
    mutable QMutex summaryMutex;
    mutable std::optional<SCacheBox> summaryRead;
    mutable QMutex classesMutex;
    ClassesFile classesFile;
    mutable QMutex damageMutex;
    QString damageFound;
    std::atomic<bool> damaged{false};
    std::function<void(const QString&)> damageHandler;
};

using HDDPointsCachePtr = QSharedPointer<HDDPointsCache>;
