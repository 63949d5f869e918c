#pragma once
// Lists, loads and deletes whole caches for the cache manager dialog. GUI thread only.
#include <QString>
#include <QStringList>

class CacheManager {
public:
    virtual ~CacheManager() = default;

    // The source paths of the caches present, sorted.
    virtual QStringList getNames() = 0;
    // Hands the chosen source paths to whoever loads clouds from their caches.
    virtual void loadFiles(QStringList fileNames) = 0;
    // Deletes the caches of the chosen source paths; returns one message for each that
    // could not be deleted (empty when all went).
    virtual QStringList deleteFiles(QStringList fileNames) = 0;

protected:
    // Removes the files of a tree below dirName, subdirectories first; with a suffix only the
    // files with that suffix (directories stay), without one everything and dirName itself.
    // Links are removed as themselves, never followed. Stops at the first failure (false).
    static bool removeDir(const QString& dirName, const QString& suffix = QString());
};
