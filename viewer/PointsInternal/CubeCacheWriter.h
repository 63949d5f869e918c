#pragma once
// Writes one complete cube cache and replaces an earlier cache of the name with it as a
// whole: the cube files are built (through the builder) in the work folder of a set of files
// (SafeFileSet), every cube shuffled there (several at once, each on its own thread, sharing
// one shuffle's memory); the commit then adopts the cubes, adds the summary, class list,
// source stamp, check record (CacheCheck) and last the .hdr copy (the key that makes a cache
// count as valid for its source), removes the earlier cache's other files and renames all
// into place together; the folder's origin file follows. Every write is checked; a failure, a stop or destruction
// before commit removes the work folder and leaves an earlier cache of the name byte for byte
// as it was, so a broken or partial cache is never seen. No widgets: the conversion job
// writes its caches through it. One build per object, fed by one thread (the conversion's);
// stop() may be called from any thread. The cubes are built on threads of the writer's own,
// shared out by cube (ParallelCubeBuilder): points can be queued to them while the caller
// prepares the next ones; with the cubes counted before the build (expectCubes) each is
// shuffled as soon as it is built, as the converter does. The finishing steps run on one more
// thread of its own. The shuffle takes every core, sharing one shuffle's memory.
#include "fileio/ClassCode.h"
#include "PointsInternal/CacheBoxFile.h"
#include "PointsInternal/CubeBuildThread.h"
#include "PointsInternal/CubeCounter.h"
#include "PointsInternal/CubeDigest.h"
#include "PointsInternal/ParallelCubeBuilder.h"
#include "PointsInternal/PointCacheRandomizer.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>

class SafeFileSet;

class CubeCacheWriter {
public:
    // The cache's files are folder + "/" + cacheName + suffix.
    CubeCacheWriter(QString folder, QString cacheName);
    ~CubeCacheWriter();
    CubeCacheWriter(const CubeCacheWriter&) = delete;
    CubeCacheWriter& operator=(const CubeCacheWriter&) = delete;

    QString basePath() const { return m_folder + "/" + m_cacheName; }

    // Starts the cubes in a work folder beside the cache (an earlier cache stays until the
    // commit). Throws std::invalid_argument for an empty cache name or a cube edge that is not
    // positive and finite, std::runtime_error (SafeFileWriter::Error) when the folder takes no
    // new file.
    void begin(double cubeSize, SVector3d origin);
    // As PointCacheBuilder::writePoints, returning once the points are in the builder; a failure
    // removes the new cache's files and rethrows (also the failure of points queued before).
    void writePoints(int count, const float* points, const SRGBA* colors, const float* intens,
                     const ClassCode* clas, const int* ids = nullptr, const bool* isLasts = nullptr);
    // The same, queued: returns at once, and the arrays must stay as they are until
    // waitWritten(ticket) has returned. A failure removes the new files and is thrown by the next
    // call that waits (waitWritten, writePoints, commit): also a point without a cube index
    // (std::range_error) or more cubes than the builder's limit (CubeLimitExceeded).
    // `cubes` and `owners`: room for count entries, where the build finds each point's cube and
    // build thread (on a thread of its own, so that the caller only prepares the points).
    // `prepare`, when given, fills the arrays first on that thread (ParallelCubeBuilder::queue).
    ParallelCubeBuilder::Ticket queuePoints(int count, const float* points, const SRGBA* colors, const float* intens,
                                            const ClassCode* clas, const int* ids, const bool* isLasts,
                                            PointCacheBoxIndex* cubes, quint8* owners,
                                            std::function<void()> prepare = {});
    void waitWritten(ParallelCubeBuilder::Ticket ticket);
    // After begin, before the first points: the cubes of the build as counted before it
    // (CubeCounter, with the edge and origin begin was given; other counts are ignored). Each
    // cube is then shuffled as soon as the build has given it all its points, while the rest
    // is built; the files are the same.
    void expectCubes(const SCountedCubes& counted);
    // Shuffling progress, seed, threads (one per hardware thread unless set) and memory are
    // set here before expectCubes, or before commit without it. The progress callback is called from the
    // shuffling threads, one at a time.
    PointCacheRandomizer& randomizer() { return m_randomizer; }

    // The highest class code the source may hold (a LAS classification byte unless set): the
    // cache's record says so, and its readers take any other code for damage. Before commit.
    void setHighestClass(quint16 highest) { m_highestClass = highest; }

    // Finishes the cache: cubes closed, shuffled, box (its count, extent and cube edge as
    // given), class list, the source stamp (".src", when not empty), then the header copy
    // replace the earlier cache's files together, and when originSourcePath is given the
    // folder's OriginFile.info is written. False when stopped (the new files are removed, an
    // earlier cache stays); a failure does the same and throws std::runtime_error naming the
    // file.
    bool commit(const SCacheBox& box, const QVector<int>& classes, const QByteArray& header,
                const QString& originSourcePath = QString(), bool isSrvCloud = false,
                const QByteArray& sourceStamp = QByteArray());
    // Removes the new cache's files (closing this thread's pooled ones first); an earlier
    // cache stays.
    void abort();
    // Threads the cubes are built on (ParallelCubeBuilder::defaultThreads() unless set), and
    // their indexing threads (as many unless set: more for steps that read their points); before
    // begin. The files are the same for any number.
    void setBuildThreads(int threads, int indexThreads = 0);
    // Thread-safe.
    void stop();
    bool isStopped() { return m_stopFlag.getFlag(); }

private:
    template <typename Step> void guarded(Step step);
    // On m_thread.
    void abortBuild();

    QString m_folder;
    QString m_cacheName;
    std::unique_ptr<SafeFileSet> m_set; // m_thread: from begin to commit or abort
    QString m_workBase;                 // the cubes' base path in the set's work folder
    std::unique_ptr<ParallelCubeBuilder> m_builder; // fed by the caller, finished from m_thread
    PointCacheRandomizer m_randomizer;
    SafeThreadFlag m_stopFlag;
    SVector3d m_origin;       // m_thread: the build's origin
    bool m_begun = false;     // m_thread
    bool m_committed = false; // m_thread
    ParallelCubeBuilder::Ticket m_lastQueued = 0;
    bool m_callerBegun = false; // the caller's view of m_begun
    quint16 m_highestClass = kLasHighestClass;
    CubeBuildThread m_thread; // last: it stops first
};
