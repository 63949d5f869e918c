#include "PointsInternal/RAMPointsCache.h"

#include <QMutexLocker>
#include <QWriteLocker>

QSet<quint16> RAMPointsCache::getClasses() const
{
    QMutexLocker guard(&classesMutex);
    return classes;
}

void RAMPointsCache::addClasses(const QSet<quint16>& added)
{
    QMutexLocker guard(&classesMutex);
    classes |= added;
}

void RAMPointsCache::setClasses(const QSet<quint16>& all)
{
    QMutexLocker guard(&classesMutex);
    classes = all;
}

bool RAMPointsCache::setPointClass(int id, ClassCode newClass)
{
    if (id < 0 || id >= buffersToIds.size() || !buffersToIds[id])
        return false;
    QWriteLocker write(&lock);
    buffersToIds[id]->classes[bufferPosToIds[id]] = newClass;
    return true;
}
