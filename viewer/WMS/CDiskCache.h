#pragma once
// The WMS map images on disk: one PNG file per key in one directory (by default the
// application's WMS cache directory), the keys that have a file, and the images loaded or
// stored in memory. Once a minute (and when made) it deletes the map files older than the
// set number of days and then the oldest ones while they take more than the set size; it
// deletes only files named as its keys are built (an MD5 digest and five fields joined by
// "#"), never other PNG files that share the directory. A key whose download failed
// restores as a placeholder picture. No lock: every call, the cleanup included, runs on the
// thread that owns the cache.
#include "WMS/IDiskCache.h"

#include <QDir>
#include <QHash>
#include <QTimer>

class CDiskCache : public IDiskCache {
    Q_OBJECT
public:
    // overlay: the placeholder is transparent (for maps laid over others).
    explicit CDiskCache(bool overlay, QObject* parent = nullptr);

    // Moves to another directory (created with its parents) and indexes its PNG files; the
    // images in memory stay.
    void SetDir(const QString& dc);
    QString dirPath() const { return dir.path(); }

    QString store(const QString& key, QImage& img) override;
    QString restore(const QString& key, QImage& img) override;
    bool contains(const QString& key) override;
    // Registers a file a caller wrote under the key's own name.
    QString add(const QString& fName);
    // The first indexed file name beginning with key (case-sensitive); empty when none.
    QString fitsFirst(const QString& key);

    // Whether a file's base name has the form of this cache's keys.
    static bool isCacheKey(const QString& baseName);
    const QImage& placeholder() const { return dummy; }

public slots:
    void slotCleanup();

private:
    void forget(const QString& key);

    QDir dir;
    bool dirSet = false;
    QHash<QString, QString> table;
    QHash<QString, QImage> cache;
    QTimer* timer;
    QImage dummy;
    QHash<QString, QString>::const_iterator qI;
    QString qKey;
};
