#include "WMS/CDiskCache.h"
#include "Common/FileReplace.h"

#include "Common/LogCategories.h"
#include "RenderingEngine/ImageOnOneThread.h"
#include "Settings/ViewerState.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QRegularExpression>

#include <cmath>

namespace {

constexpr int kCleanupIntervalMs = 60000;
constexpr qint64 kMegabyte = 1048576;

// A dimmed globe on black, for maps that could not be fetched.
QImage makePlaceholder()
{
    QImage image(512, 512, QImage::Format_ARGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    // In bands this thread paints alone: shapes this large go to Qt's pool, which may have no
    // thread to start (a memory limit), and the window would wait for good. Not antialiased:
    // an antialiased edge is a piece of its own at every pixel, too many for a band.
    ImageOnOneThread::paintInBands(painter, QRectF(image.rect()), [&] {
        painter.setPen(QPen(QColor(90, 90, 90), 6));
        painter.setBrush(QColor(40, 40, 40));
        const QRectF globe(96, 96, 320, 320);
        painter.drawEllipse(globe);
        painter.setBrush(Qt::NoBrush);
        for (double w : {0.5, 0.0})
            painter.drawEllipse(QRectF(256 - 160 * w, 96, 320 * w, 320));
        painter.drawLine(QPointF(96, 256), QPointF(416, 256));
        for (double dy : {-90.0, 90.0}) {
            const double half = std::sqrt(160.0 * 160.0 - dy * dy);
            painter.drawLine(QPointF(256 - half, 256 + dy), QPointF(256 + half, 256 + dy));
        }
    });
    painter.end();
    return image;
}

} // namespace

CDiskCache::CDiskCache(bool overlay, QObject* parent)
    : IDiskCache(parent), timer(new QTimer(this)), dummy(makePlaceholder())
{
    if (overlay)
        dummy.fill(Qt::transparent);
    SetDir(appstate.wms_cache_dir);
    timer->setInterval(kCleanupIntervalMs);
    connect(timer, &QTimer::timeout, this, &CDiskCache::slotCleanup);
    timer->start();
    slotCleanup();
}

void CDiskCache::SetDir(const QString& dc)
{
    if (dirSet && dir.path() == QDir(dc).path())
        return;
    table.clear();
    dir = QDir(dc);
    dirSet = true;
    dir.mkpath(QStringLiteral("."));
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.png")}, QDir::Files);
    for (const QFileInfo& f : files)
        table.insert(f.completeBaseName(), f.fileName());
    qI = table.constEnd();
}

QString CDiskCache::store(const QString& key, QImage& img)
{
    if (img.isNull()) {
        cache.insert(key, dummy);
        return key;
    }
    const QString fileName = QStringLiteral("%1.png").arg(key);
    // Written beside and renamed over, so that no one (another window over the same
    // directory, a later run after a crash) reads half a picture; a map that cannot be
    // written stays in memory only.
    FileReplace::Output file(dir.filePath(fileName));
    if (file.open(QIODevice::WriteOnly) && img.save(&file, "PNG") && file.commit())
        table.insert(key, fileName);
    else
        qCWarning(lcWms) << "WMS map not kept on disk:" << dir.filePath(fileName) << file.errorString();
    cache.insert(key, img);
    return key;
}

QString CDiskCache::restore(const QString& key, QImage& img)
{
    if (auto it = cache.constFind(key); it != cache.constEnd()) {
        img = *it;
    } else if (auto file = table.constFind(key); file != table.constEnd()) {
        img = QImage(dir.filePath(*file));
        cache.insert(key, img);
    } else {
        img = QImage();
    }
    return key;
}

bool CDiskCache::contains(const QString& key)
{
    return table.contains(key) || cache.contains(key);
}

QString CDiskCache::add(const QString& fName)
{
    if (!table.contains(fName))
        table.insert(fName, fName);
    return fName;
}

QString CDiskCache::fitsFirst(const QString& key)
{
    qKey = key;
    for (qI = table.constBegin(); qI != table.constEnd(); ++qI) {
        if (qI.value().startsWith(qKey)) {
            const QString found = qI.value();
            ++qI;
            return found;
        }
    }
    return {};
}

bool CDiskCache::isCacheKey(const QString& baseName)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{32}(#[^#]*){5}$"));
    return pattern.match(baseName).hasMatch();
}

void CDiskCache::forget(const QString& key)
{
    table.remove(key);
    cache.remove(key);
    qI = table.constEnd();
}

void CDiskCache::slotCleanup()
{
    QFileInfoList files;
    for (const QFileInfo& f : dir.entryInfoList({QStringLiteral("*.png")}, QDir::Files, QDir::Time | QDir::Reversed))
        if (isCacheKey(f.completeBaseName()))
            files.append(f);
    const QDateTime now = QDateTime::currentDateTime();
    const qint64 limit = qint64(appstate.maxCacheMB) * kMegabyte;
    qint64 total = 0;
    QFileInfoList kept;
    for (const QFileInfo& f : files) {
        if (f.lastModified().daysTo(now) > appstate.maxDaysInCache) {
            forget(f.completeBaseName());
            QFile::remove(f.filePath());
        } else {
            total += f.size();
            kept.append(f);
        }
    }
    if (total <= limit)
        return;
    for (const QFileInfo& f : std::as_const(kept)) {
        forget(f.completeBaseName());
        QFile::remove(f.filePath());
        total -= f.size();
        if (total < limit)
            break;
    }
}
