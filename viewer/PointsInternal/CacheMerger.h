#pragma once
// Turns the cube files of downloaded server caches into one cache of the viewer: copies each
// listed cube under the target name with a sequence number, counts their points, measures
// the extent they span (within the union of the cubes' cells) and merges the source caches'
// summaries and class lists into the target's .box and .classList. Names come from a
// downloaded list, so only plain cube file names are taken (no folders, no ".."), and every
// name that could not be merged is reported. Runs on the conversion's thread; progress
// crosses to the GUI thread through a queued connection.
#include "PointsInternal/CacheBoxFile.h"

#include "Common/GeometryStructs.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

// What a merge did and what it could not do.
struct SMergeReport {
    int copiedCubes = 0;
    qint64 pointsCount = 0;
    QStringList rejectedNames;      // not of the cube-file pattern: never used as paths
    QStringList missingCubes;       // listed but not in the download folder
    QStringList failedCubes;        // could not be copied or read
    QStringList missingSummaries;   // .box or .classList of a source cache not found
    QStringList errors;             // the target could not be written, or a bad target name
    bool isComplete() const
    {
        return rejectedNames.isEmpty() && missingCubes.isEmpty() && failedCubes.isEmpty()
               && missingSummaries.isEmpty() && errors.isEmpty();
    }
    // One text for the user: what is missing, or empty when complete.
    QString problems() const;
};

class CacheFileReader;

class CacheMerger : public QObject {
    Q_OBJECT
public:
    // cacheRoot: the application's cache directory (the root of {p}/ and VexalServerCache/).
    explicit CacheMerger(QString cacheRoot, QObject* parent = nullptr);
    CacheMerger();      // with cacheTools::cacheRoot()

    // cacheFilesNames: cube file names without folder (N_x_y_z.cache or N_x_y_z_n.cache).
    SMergeReport merge(QStringList cacheFilesNames, QString targetCacheName, bool serverCache = true);

    // Plain cube file names only: letters and digits, then a cube of that cache name in either
    // naming of cacheTools::cubeOf (three signed indices, an optional copy number), ".cache".
    static bool isCubeFileName(const QString& name);
    // A cache name usable as a file name prefix: at least 4 letters, digits, '_' or '-'.
    static bool isTargetName(const QString& name);

signals:
    void progress(int percent);

private:
    struct SBoxFile {
        qint64 pointsCount = 0;
        SDoubleBBox bbox;
        float minIntensity = 0.0f;
        float maxIntensity = 0.0f;
        SVector3d origin;
        double minZ = 0.0;
        double maxZ = 0.0;
    };

    QString getCacheDirPath(const QString& name) const;
    QString getServerCacheDirPath(const QString& name) const;
    QString getTempServerCacheDirPath(const QString& name) const;
    static QStringList getCacheNames(const QStringList& list);
    static QSet<int> readClassFile(const QString& path, bool* ok);
    static bool writeClassFile(const QSet<int>& set, const QString& path);
    static SBoxFile readBoxFile(const QString& path, bool* ok);
    void writeBoxFile(const SBoxFile& record, const QString& path) const;
    static SBoxFile mergeBoxFiles(const SBoxFile& a, const SBoxFile& b);
    void uniteBox(const SDoubleBBox& box);
    // The extent of the points of a begun reader's cube, absolute; empty for none.
    static SDoubleBBox heldExtent(CacheFileReader& reader);
    // The extent the target's .box records.
    SDoubleBBox cloudExtent() const;

    QString cacheRoot;
    bool isBBoxInitialized = false;
    SDoubleBBox bbox;        // the union of the copied cubes' cells
    SDoubleBBox pointsBox;   // the extent of the points they hold
};
