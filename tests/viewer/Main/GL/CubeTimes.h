#pragma once
// Each cube file of a cache and when it was last written (ms since the epoch): whether an
// edit or a rebuild wrote a cube, for the window tests of class edits.
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QString>

inline QMap<QString, qint64> cubeTimes(const QString& base)
{
    const QFileInfo info(base);
    QMap<QString, qint64> times;
    for (const QFileInfo& f : QDir(info.path()).entryInfoList({info.fileName() + "_*.cache"}, QDir::Files))
        times.insert(f.fileName(), f.lastModified().toMSecsSinceEpoch());
    return times;
}
