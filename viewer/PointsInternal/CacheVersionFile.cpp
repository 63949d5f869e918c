#include "PointsInternal/CacheVersionFile.h"

#include "PointsInternal/cacheTools.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSaveFile>

bool CacheVersionFile::cacheVerIsActual(const QString& cacheRoot)
{
    return QFile::exists(cacheRoot + "/" + kFileName);
}

bool CacheVersionFile::cacheVerIsActual()
{
    return cacheVerIsActual(cacheTools::cacheRoot());
}

bool CacheVersionFile::createCacheVerFile(const QString& cacheRoot)
{
    const QString path = cacheRoot + "/" + kFileName;
    if (QFile::exists(path))
        return true;
    QDir().mkdir(cacheRoot);
    QSaveFile file(path);
    const QByteArray text(kVersionText);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text) || file.write(text) != text.size()
        || !file.commit()) {
        qDebug() << "could not write cache ver file";
        return false;
    }
    return true;
}

bool CacheVersionFile::createCacheVerFile()
{
    return createCacheVerFile(cacheTools::cacheRoot());
}
