#pragma once
// One conversion job: turns one source point file (LAS/LAZ or ASCII) into its cube cache,
// or finds that the existing cache is still valid. Made and filled in the GUI thread, run
// once on a pool thread; it never touches the cloud file or the application state while it
// runs (their values are copied in SetInternalDataFromCloud). Signals cross to the GUI
// thread queued; finished() ends every run, preceded by converted() when the cache is valid
// or error() when the job failed, and by neither after a stop. The job is not deleted by the
// pool: its owner (the queue) deletes it, and the destructor waits for a submitted run.
#include "PointsConversion/ConversionRules.h"
#include "PointsInternal/CacheCheck.h"
#include "PointsInternal/cacheTools.h"

#include "Settings/DataFileInterfaces.h"

#include <QByteArray>
#include <QObject>
#include <QRunnable>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>

class CacheBuildLock;
class CloudFile;
struct SCacheBox;
class CubeCacheWriter;
class LasReader;
struct SPassStats;
struct SPointBlock;
struct SVector3d;
class PointSource;
class QThreadPool;

// The settings a job reads, copied from the application state when it is made.
struct SConversionSettings {
    bool removeNoise = false;
    double minPtsPercentNoise = 2.0;
    int pointNoiseCounter = 100;
    int lowDiskSpaceGB = 5;

    static SConversionSettings fromAppState();
};

class CloudFileConverter : public QObject, public QRunnable {
    Q_OBJECT
public:
    // Points handed to the cube builder at once (about 7 MB of buffers), and blocks of them
    // in flight: one filled by the job while the cache writer's thread builds the others.
    static constexpr int kBlockPoints = 262144;
    static constexpr int kBlocksInFlight = 3;
    // Points of the LAS colour analysis.
    static constexpr int kColorSamplePoints = 5001;
    // Bytes of the source kept in .hdr and compared to decide whether the cache is valid.
    static constexpr int kHeaderBytes = 512;

    CloudFileConverter();
    ~CloudFileConverter() override;

    // GUI thread, before the job is queued.
    void SetInternalDataFromCloud(CloudFile* cl);
    // The same without a cloud file: cacheBase is the cache folder + "/" + cache name.
    void setSource(EntryType type, const QString& fileName, const QString& cacheBase,
                   bool pureCacheFile = false);
    void setSettings(const SConversionSettings& settings) { m_settings = settings; }
    // The cache was found damaged as it was read: the job never reuses it, and its files go
    // under the build lock before the new cache is built. GUI thread, before the job starts.
    void setCacheFoundDamaged() { m_cacheFoundDamaged = true; }
    bool cacheFoundDamaged() const { return m_cacheFoundDamaged; }

    // Hands the job to a pool (GUI thread). From here on the destructor waits for the run.
    void startOn(QThreadPool* pool);
    void run() override;
    // True once run() has returned. Thread-safe.
    bool isDone();

    // Progress read by the queue from the GUI thread while the job runs. Thread-safe.
    int getPrec() const { return m_prec.load(); }
    int getCubeSize() const { return m_cubeCount.load(); }
    int getCurrentCube() const { return m_currentCube.load(); }
    quint64 pointsWritten() const { return m_ptsNum.load(); }

    const QString& fileToConvert() const { return m_fileToConvert; }

    // What the status line says of a cache of `fileName` found damaged (`problem`) and built
    // again from the file.
    static QString rebuildNotice(const QString& fileName, const QString& problem);
    // What it says of the class edits of `fileName` that a damaged cache took with it: of how
    // many points, when known (`points` > 0).
    static QString editsLostNotice(const QString& fileName, qint64 points);
    // What it says of a cache a program left marked when it ended (its edit marker's `mark`):
    // the class edits it held and the file lacks; empty when they were let go.
    static QString editsLeftNotice(const QString& fileName, const cacheTools::SEditMark& mark);
    // A failed write of the cache in `folder` in words the user can act on: a cache folder
    // that cannot be written, or a full disk when the system refused the write with ENOSPC
    // (`systemError`, 0 when unknown), followed by `what` (the file and the system's reason).
    static QString describeWriteFailure(const QString& folder, const QString& what, int systemError);
    EntryType type() const { return m_type; }
    // The unit a LAS or LAZ file declares its coordinates are counted in: that of its WKT
    // record's system (as the file's judge built it), else of the EPSG code of its GeoTIFF keys,
    // else of their linear-unit key; none when it declares none or cannot be read. PROJ looks
    // for its data in `projDirectory` first. Any thread (a PROJ session of its own).
    static std::optional<LinearUnit> declaredUnitOf(const QString& lasFile, const QString& projDirectory);
    QString cacheBase() const { return m_internalNameXYZ; }

signals:
    void progressChanged(QString progress, QString fileName);
    void converted(QString fname);
    // Just before converted, when the run opened the cache through its check: the record that
    // check read, which the cubes are to be proven by (null: the cache holds none).
    void cacheChecked(CacheCheckRecordPtr record);
    // The run found the cache of the source damaged as it opened it, and builds it again: the
    // one repair of the cache its cloud makes for this opening.
    void cacheRepairStarted();
    void error(QString err);
    void finished();
    // The cache drive has less room free than the setting asks for: the text names the cloud,
    // the folder, the room free and the setting. Its run ends without a cache; the cloud stays
    // in the project, saying why.
    void publishInsufficientDiscSpace(QString text);
    void publishPossibilityPointCloudError(QString text, MessageLevel level);
    // Class edits the cache held that a program that ended, or a damaged cache, took: said in
    // a box and in the message list, whole.
    void editsNotice(QString text);
    void setEndFlagRandomizer();
    void pushInfoToStatusBar(QString text);
    // Before the points are read: what the LAS source declares its coordinates are counted in
    // (declaredUnitOf), `known` false when nothing.
    void unitDeclared(QString symbol, double metres, bool known);

public slots:
    // Thread-safe: true asks the run to stop at its next check; false clears the request.
    void setEndFlag(bool value = true);
    void randomizerState(int all, int currentPart);
    void mergeProgress(int percent);

    void processLASFormat();
    void processASCIIFormat();
    void processTarselFormat();

private:
    // The reuse rule. True when the run ends here: the cache is valid (converted reported),
    // or its .hdr or the source cannot be opened (error reported). A cache found damaged is
    // never valid.
    bool reuseCache(bool lookAtEditMarker);
    // A cache left with its edit marker: said (editsLeftNotice) and true; false without one.
    bool sayEditsLeft();
    // Whether the cache is as its build left it (CacheCheck), before anything is drawn from
    // it, and after its own build. A whole one hands the record its check read on
    // (cacheChecked); a garbled one is said in the status line: built again when
    // `fromSource`, else named and left undrawn.
    bool cacheIsWhole(bool fromSource);
    // The cache of the source no longer matches it and is never read again: its files go
    // before the new one is built, so that a failed conversion leaves none.
    void removeStaleCache();
    // False when the run ends here: the source is no regular file (said), or the job was
    // stopped while the system had not answered a look at it.
    bool sourceIsAFile();
    // Waits until this process owns the cache's build lock; false when stopped meanwhile.
    bool takeBuildLock(CacheBuildLock& lock);
    bool stopped() const { return m_endFlag.load() != 0; }
    void setPrec(int percent);
    // Registers the run's cache writer so that a stop reaches it (nullptr: none).
    void setWriter(CubeCacheWriter* writer);
    void reportReadFailure(const QString& reason, bool outOfMemory);
    // A cloud that cannot become a cache for what it holds: says why; the cloud stays listed.
    void reportConversionFailure(const std::exception& e);
    // Finishes the cache and reports converted; false after reporting an error or a stop,
    // with the cache removed.
    bool commitCache(CubeCacheWriter& writer, const SCacheBox& box,
                     const QVector<int>& classes);
    // The conversion of an opened and analysed source, the same for every format: the first
    // pass into the cube builder, the summary, the shuffle and the side files.
    void convertPoints(PointSource& source);
    // The first pass over the source's blocks into the writer, gathering `stats`; `origin` is
    // the first point kept. False when the run ends here (stopped, or no point kept).
    bool firstPass(PointSource& source, CubeCacheWriter& writer, SPassStats& stats, SVector3d& origin);
    // The first pass when every record of a LAS file stored plainly is kept: the records are
    // read, decoded and prepared on the cube builder's indexing threads, a chunk at a time, as
    // the converter reads them (SBuildChunk), while this thread gathers what the summary takes
    // from each chunk built, in record order. As firstPass otherwise.
    bool firstPassOfRecords(PointSource& source, const LasReader& records, CubeCacheWriter& writer,
                            SPassStats& stats, SVector3d& origin);
    // End of the first pass: after a stop the cache is removed, and without a point the run
    // reports that none is left; otherwise the last points (if any) go to the writer and the
    // shuffle stage is announced. False when the run ends here.
    bool finishFirstPass(CubeCacheWriter& writer, SPointBlock* points, bool haveOrigin,
                         bool stoppedInPass);
    // Once the writer has begun: the cubes of the build counted from the source's records,
    // when it has records to count and every one of them is kept, so that each cube is
    // shuffled as soon as it is built (the converter's build).
    void countCubes(PointSource& source, CubeCacheWriter& writer);

    SConversionSettings m_settings;
    EntryType m_type = etUnknown;
    QString m_fileToConvert;
    QString m_projDirectory; // where PROJ finds its data, as the window's service has it
    bool m_pureCatcheFile = false;
    bool m_cacheFoundDamaged = false;
    QByteArray m_sourceStamp; // the source's size and time when its conversion began
    QString m_internalNameHdr, m_internalNameXYZ, m_internalNameBBox, m_internalNameHistogram,
        m_internalNameClassList;

    std::atomic<int> m_endFlag{0};
    std::atomic<int> m_prec{0};
    std::atomic<int> m_cubeCount{0};
    std::atomic<int> m_currentCube{0};
    std::atomic<quint64> m_ptsNum{0};

    std::mutex m_writerMutex;
    CubeCacheWriter* m_writer = nullptr;

    // Run state: submitted by startOn, done when run() returns.
    std::mutex m_runMutex;
    std::condition_variable m_runDone;
    bool m_submitted = false;
    bool m_done = false;
};
