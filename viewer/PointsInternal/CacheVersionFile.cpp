#include "PointsInternal/CacheVersionFile.h"
#include "Common/FileReplace.h"

#include "PointsInternal/cacheTools.h"

#include "Common/DirectoryTools.h"
#include "Common/LogCategories.h"
#include "Common/RegularFile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>

#include <cstring>

bool CacheVersionFile::cacheVerIsActual(const QString& cacheRoot)
{
    return QFile::exists(cacheRoot + "/" + kFileName);
}

bool CacheVersionFile::cacheVerIsActual()
{
    return cacheVerIsActual(cacheTools::cacheRoot());
}

namespace {

// Above the file of a root holding a hundred thousand caches (a line of 41 bytes each).
constexpr qint64 kMaxVersionFileBytes = 16 << 20;

bool writeVersionFile(const QString& path, const QByteArray& text)
{
    FileReplace::Output file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
        qCDebug(lcCache) << "could not write cache ver file";
        return false;
    }
    return true;
}

// The caches of the root's {p}/ folders, each named by its header copy {p}/N.hdr.
QSet<QString> cachesOf(const QString& cacheRoot)
{
    static const QRegularExpression folderName(QRegularExpression::anchoredPattern("[0-9a-f]{4}"));
    QSet<QString> names;
    const QDir root(cacheRoot);
    for (const QFileInfo& folder : root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        if (!folderName.match(folder.fileName()).hasMatch())
            continue;
        for (const QFileInfo& hdr : QDir(folder.filePath()).entryInfoList({"*.hdr"}, QDir::Files | QDir::Hidden)) {
            const QString name = hdr.completeBaseName();
            if (name.startsWith(folder.fileName()))
                names.insert(name);
        }
    }
    return names;
}

} // namespace

QByteArray CacheVersionFile::formText(const QSet<QString>& earlier)
{
    QStringList names(earlier.begin(), earlier.end());
    names.sort();
    QByteArray text = QByteArray(kVersionText) + "\n" + kRecordsLine + "\n";
    for (const QString& name : std::as_const(names))
        text += kEarlierPrefix + name.toUtf8() + "\n";
    return text;
}

CacheVersionFile::Form CacheVersionFile::readForm(const QString& cacheRoot)
{
    Form form;
    RegularFile file(cacheRoot + "/" + kFileName, kMaxVersionFileBytes);
    if (!file.open(QIODevice::ReadOnly))
        return form;
    form.readable = true;
    const QList<QByteArray> lines = file.readAll().split('\n');
    if (lines.size() < 2 || lines[0] != kVersionText || lines[1] != kRecordsLine)
        return form;
    form.recorded = true;
    for (qsizetype i = 2; i < lines.size(); ++i)
        if (lines[i].startsWith(kEarlierPrefix))
            form.earlier.insert(QString::fromUtf8(lines[i].mid(qsizetype(std::strlen(kEarlierPrefix)))));
    return form;
}

bool CacheVersionFile::recordRequired(const QString& cacheRoot, const QString& cacheName)
{
    const Form form = readForm(cacheRoot);
    if (!form.readable)
        return cacheVerIsActual(cacheRoot);
    return form.recorded && !form.earlier.contains(cacheName);
}

void CacheVersionFile::forgetEarlier(const QString& cacheRoot, const QString& cacheName)
{
    // The conversions of one window rewrite the file one at a time.
    static QMutex rewriting;
    const QMutexLocker lock(&rewriting);
    Form form = readForm(cacheRoot);
    if (!form.recorded || !form.earlier.remove(cacheName))
        return;
    writeVersionFile(cacheRoot + "/" + kFileName, formText(form.earlier));
}

bool CacheVersionFile::createCacheVerFile(const QString& cacheRoot)
{
    const QString path = cacheRoot + "/" + kFileName;
    if (QFile::exists(path))
        return true;
    QDir().mkdir(cacheRoot);
    return writeVersionFile(path, formText({}));
}

bool CacheVersionFile::createCacheVerFile()
{
    return createCacheVerFile(cacheTools::cacheRoot());
}

bool CacheVersionFile::clearOutdatedCache(const QString& cacheRoot)
{
    if (cacheVerIsActual(cacheRoot)) {
        // An earlier build's root: its caches are kept and still checked as it checked them;
        // every cache built from now on proves itself by its record.
        if (const Form form = readForm(cacheRoot); form.readable && !form.recorded)
            writeVersionFile(cacheRoot + "/" + kFileName, formText(cachesOf(cacheRoot)));
        return false;
    }
    removeCaches(cacheRoot);
    createCacheVerFile(cacheRoot);
    return true;
}

bool CacheVersionFile::removeCaches(const QString& cacheRoot)
{
    static const QRegularExpression cacheFolder(QRegularExpression::anchoredPattern("[0-9a-f]{4}"));
    static const QStringList named{"VexalServerCache", "ModelsCache", "DelaunayCache", "DisplayCache"};
    const QDir root(cacheRoot);
    bool removed = true;
    for (const QFileInfo& entry : root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const QString name = entry.fileName();
        if (!cacheFolder.match(name).hasMatch() && !named.contains(name))
            continue;
        if (entry.isSymLink() ? !QFile::remove(entry.filePath())
                              : !DirectoryTools::removeDirectory(entry.filePath())) {
            qWarning() << "CacheVersionFile::removeCaches - cannot remove" << entry.filePath();
            removed = false;
        }
    }
    // No earlier cache is left to be checked as one: a cache built under one of their names
    // from now on is this build's.
    if (removed && readForm(cacheRoot).readable)
        removed = writeVersionFile(cacheRoot + "/" + kFileName, formText({}));
    return removed;
}
