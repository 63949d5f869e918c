#pragma once
// A cloud held in memory: its points regrouped into small cubes of pooled 16384-point
// buffers, plus two tables that find a point by its id so class edits apply in place.
//
// Threads: built on the builder's thread and touched by nobody else until handed over. Then
// feed threads read the buffers through providers while the in-memory editor writes classes
// into them on the GUI thread: both go through `lock` (readers for each copy out of a buffer,
// the editor for each write). The class set has its own guard.
#include "fileio/ClassCode.h"
#include "Common/GeometryStructs.h"
#include "PointsInternal/PointsBuffer.h"

#include <QList>
#include <QMetaType>
#include <QMutex>
#include <QReadWriteLock>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QVector>

#include <list>

struct RAMCube {
    SDoubleBBox bbox;      // absolute coordinates: the cube's cell of the grid
    int pointsCount = 0;
    SVector3d origin;      // the global origin at build time; coordinates are relative to it
    QList<PointsBufferPtr> buffers; // 16384 points each, all full but the last
};

class RAMPointsCache {
public:
    static constexpr int kBufferCapacity = 16384;

    explicit RAMPointsCache(QString sourceName) : sourceName(std::move(sourceName)) {}

    QString getSourceName() const { return sourceName; }
    QSet<quint16> getClasses() const;
    void addClasses(const QSet<quint16>& added);
    void setClasses(const QSet<quint16>& all);

    // Sets the class of point `id`; false for an id the cache does not hold. GUI thread.
    bool setPointClass(int id, ClassCode newClass);

    const QString sourceName;
    unsigned int pointsCount = 0;
    SDoubleBBox bbox;
    std::list<RAMCube> cubes; // elements keep their address while the list grows
    QVector<PointsBuffer*> buffersToIds;
    QVector<unsigned short> bufferPosToIds;
    mutable QReadWriteLock lock; // guards the buffers' classes after the hand-over

private:
    mutable QMutex classesMutex;
    QSet<quint16> classes;
};

using RAMPointsCachePtr = QSharedPointer<RAMPointsCache>;
Q_DECLARE_METATYPE(RAMPointsCachePtr)
