#pragma once
// A cloud's cube cache on disk: its cube files (listed once, at construction), its class
// list and the box file. Shared by all providers and disk editors of one cloud through
// HDDPointsCachePtr. The class list is guarded by a mutex: the disk editor rewrites it on the
// GUI thread while feed threads ask for the classes. Thread-safe.
#include "PointsInternal/ClassesFile.h"

#include <QList>
#include <QMutex>
#include <QSet>
#include <QSharedPointer>
#include <QString>

#include <memory>

class BBoxFileReader;
class CacheFileReader;
class CacheFileWriter;

// One cube file of a cache. Plain value.
class HDDCube {
public:
    explicit HDDCube(QString cacheFileName) : cacheFileName(std::move(cacheFileName)) {}
    QString getCacheFileName() const { return cacheFileName; }
    std::unique_ptr<CacheFileReader> getCacheFileReader() const;
    // A writer over the file with the origin and box of its header (read on every call).
    std::unique_ptr<CacheFileWriter> getCacheFileWriter() const;

private:
    QString cacheFileName;
};

class HDDPointsCache {
public:
    // Finds the cube files of `sourceName` under the cache root (cacheTools::cacheRoot());
    // a server cache lies in "VexalServerCache/Temp/".
    explicit HDDPointsCache(QString sourceName, bool serverCache = false);

    QString getSourceName() const { return sourceName; }
    bool isServerCache() const { return serverCache; }
    // The cache's folder with a trailing "/", and its file names without extension.
    QString getCacheFolder() const { return cacheFolder; }
    QString getBasePath() const;
    std::unique_ptr<BBoxFileReader> getBBoxFileReader() const;

    QSet<short> getClasses() const;
    // Adds classes to the class list and rewrites its file when one is new; false when it
    // cannot be written.
    bool addClasses(const QSet<short>& newClasses);

    QList<HDDCube> cubes; // fixed after construction

private:
    QString sourceName;
    bool serverCache;
    QString cacheName;
    QString cacheFolder;
    mutable QMutex classesMutex;
    ClassesFile classesFile;
};

using HDDPointsCachePtr = QSharedPointer<HDDPointsCache>;
