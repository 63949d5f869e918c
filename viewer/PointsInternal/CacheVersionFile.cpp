#include "PointsInternal/CacheVersionFile.h"
#include "Common/LocalPath.h"
#include "Common/FileReplace.h"

#include "PointsInternal/cacheTools.h"

#include "Common/DirectoryTools.h"
#include "Common/LogCategories.h"
#include "Common/RegularFile.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>
#include <optional>
#include <vector>

bool CacheVersionFile::cacheVerIsActual(const QString& cacheRoot)
{
    return LocalPath::exists(cacheRoot + "/" + kFileName);
}

bool CacheVersionFile::cacheVerIsActual()
{
    return cacheVerIsActual(cacheTools::cacheRoot());
}

namespace {

using Kind = CacheVersionFile::Kind;

// Above the file of a root holding four hundred thousand caches (a line of 41 bytes each).
constexpr qint64 kMaxVersionFileBytes = 16 << 20;
constexpr int kNameDigits = 32; // a cache name: the MD5 of its source's path, in hexadecimal

// A cache name as the 16 bytes it spells: a list of a root's many caches kept small. Unsigned,
// so that their order is that of the names.
using NameDigest = std::array<quint8, kNameDigits / 2>;

std::optional<NameDigest> digestOf(QByteArrayView name)
{
    if (name.size() != kNameDigits)
        return std::nullopt;
    for (const char c : name)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return std::nullopt;
    const QByteArray bytes = QByteArray::fromHex(name.toByteArray());
    NameDigest digest;
    std::memcpy(digest.data(), bytes.constData(), digest.size());
    return digest;
}

QString nameOf(const NameDigest& digest)
{
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(digest.data()), qsizetype(digest.size())).toHex());
}

// What this process knows of a root's version file.
struct Known {
    Kind kind = Kind::Missing;
    std::vector<NameDigest> earlier; // sorted, each once
    bool lists(const NameDigest& name) const { return std::binary_search(earlier.begin(), earlier.end(), name); }
};

QByteArray formHead()
{
    return QByteArray(CacheVersionFile::kVersionText) + "\n" + CacheVersionFile::kRecordsLine + "\n";
}

QByteArray formText(const std::vector<NameDigest>& earlier)
{
    QByteArray text = formHead();
    text.reserve(text.size() + qsizetype(earlier.size()) * (qsizetype(std::strlen(CacheVersionFile::kEarlierPrefix)) + kNameDigits + 1));
    for (const NameDigest& name : earlier)
        text += CacheVersionFile::kEarlierPrefix + nameOf(name).toLatin1() + "\n";
    return text;
}

// The text as this build reads it: exactly the earlier build's text, or exactly what this
// build writes (formText: the names in order); anything else is another form, which tells
// nothing.
Known parse(const QByteArray& text)
{
    Known known;
    if (text == CacheVersionFile::kVersionText) {
        known.kind = Kind::EarlierBuild;
        return known;
    }
    known.kind = Kind::Other;
    const QByteArray head = formHead();
    if (!text.startsWith(head) || !(text.size() == head.size() || text.endsWith('\n')))
        return known;
    const QByteArrayView prefix(CacheVersionFile::kEarlierPrefix);
    std::vector<NameDigest> earlier;
    for (qsizetype at = head.size(); at < text.size();) {
        const qsizetype end = text.indexOf('\n', at);
        const QByteArrayView line = QByteArrayView(text).sliced(at, end - at);
        const std::optional<NameDigest> name =
            line.startsWith(prefix) ? digestOf(line.sliced(prefix.size())) : std::nullopt;
        // Written in order, each once.
        if (!name || (!earlier.empty() && !(earlier.back() < *name)))
            return known;
        earlier.push_back(*name);
        at = end + 1;
    }
    known.kind = Kind::ThisBuild;
    known.earlier = std::move(earlier);
    return known;
}

Known readKnown(const QString& cacheRoot)
{
    RegularFile file(cacheRoot + "/" + CacheVersionFile::kFileName, kMaxVersionFileBytes);
    if (!file.open(QIODevice::ReadOnly)) {
        Known known;
        known.kind = file.status() == InputFile::Status::Missing ? Kind::Missing : Kind::Unreadable;
        return known;
    }
    const QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        Known known;
        known.kind = Kind::Unreadable;
        return known;
    }
    return parse(text);
}

bool writeVersionFile(const QString& cacheRoot, const std::vector<NameDigest>& earlier)
{
    QString error;
    if (!FileReplace::writeBytes(cacheRoot + "/" + CacheVersionFile::kFileName, formText(earlier), &error)) {
        qCWarning(lcCache).noquote() << "could not write cache ver file" << cacheRoot + "/" + CacheVersionFile::kFileName
                                     << error;
        return false;
    }
    return true;
}

// The caches of the root's {p}/ folders, each named by its header copy {p}/N.hdr.
std::vector<NameDigest> cachesOf(const QString& cacheRoot)
{
    static const QRegularExpression folderName(QRegularExpression::anchoredPattern("[0-9a-f]{4}"));
    std::vector<NameDigest> names;
    const QDir root(cacheRoot);
    for (const QFileInfo& folder : root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        if (!folderName.match(folder.fileName()).hasMatch())
            continue;
        for (const QFileInfo& hdr : QDir(folder.filePath()).entryInfoList({"*.hdr"}, QDir::Files | QDir::Hidden)) {
            const QString name = hdr.completeBaseName();
            if (!name.startsWith(folder.fileName()))
                continue;
            if (const std::optional<NameDigest> digest = digestOf(name.toLatin1()))
                names.push_back(*digest);
        }
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

// What this process knows of each root, by its absolute path.
QMutex g_mutex;
QHash<QString, Known>& knownRoots()
{
    static QHash<QString, Known> roots;
    return roots;
}

QString keyOf(const QString& cacheRoot)
{
    return LocalPath::absolute(cacheRoot);
}

// An earlier build's root takes this build's form with the caches it holds now.
Known takeThisBuildsForm(const QString& cacheRoot, Known read)
{
    if (read.kind == Kind::EarlierBuild) {
        read.kind = Kind::ThisBuild;
        read.earlier = cachesOf(cacheRoot);
    }
    return read;
}

// Under g_mutex: the root as this process knows it, read the first time.
Known& knownLocked(const QString& cacheRoot)
{
    const QString key = keyOf(cacheRoot);
    auto it = knownRoots().find(key);
    if (it == knownRoots().end())
        it = knownRoots().insert(key, takeThisBuildsForm(cacheRoot, readKnown(cacheRoot)));
    return *it;
}

void setKnown(const QString& cacheRoot, Known known)
{
    const QMutexLocker lock(&g_mutex);
    knownRoots().insert(keyOf(cacheRoot), std::move(known));
}

} // namespace

QByteArray CacheVersionFile::formText(const QSet<QString>& earlier)
{
    std::vector<NameDigest> names;
    for (const QString& name : earlier)
        if (const std::optional<NameDigest> digest = digestOf(name.toLatin1()))
            names.push_back(*digest);
    std::sort(names.begin(), names.end());
    return ::formText(names);
}

CacheVersionFile::Form CacheVersionFile::readForm(const QString& cacheRoot)
{
    const Known known = readKnown(cacheRoot);
    Form form;
    form.kind = known.kind;
    for (const NameDigest& name : known.earlier)
        form.earlier.insert(nameOf(name));
    return form;
}

bool CacheVersionFile::recordRequired(const QString& cacheRoot, const QString& cacheName)
{
    const QMutexLocker lock(&g_mutex);
    const Known& known = knownLocked(cacheRoot);
    switch (known.kind) {
    case Kind::Missing:
        return false;
    case Kind::ThisBuild:
    case Kind::EarlierBuild: {
        const std::optional<NameDigest> name = digestOf(cacheName.toLatin1());
        return !name || !known.lists(*name);
    }
    case Kind::Unreadable:
    case Kind::Other:
        break;
    }
    return true;
}

bool CacheVersionFile::forgetEarlier(const QString& cacheRoot, const QString& cacheName)
{
    // The conversions of one window rewrite the file one at a time.
    const QMutexLocker lock(&g_mutex);
    Known& known = knownLocked(cacheRoot);
    const std::optional<NameDigest> name = digestOf(cacheName.toLatin1());
    if (known.kind != Kind::ThisBuild || !name || !known.lists(*name))
        return true;
    known.earlier.erase(std::lower_bound(known.earlier.begin(), known.earlier.end(), *name));
    // Another viewer of the root may have built some of them again meanwhile: what the file
    // lists now and this process still excuses.
    const Known onDisk = readKnown(cacheRoot);
    std::vector<NameDigest> still;
    if (onDisk.kind == Kind::ThisBuild)
        std::set_intersection(onDisk.earlier.begin(), onDisk.earlier.end(), known.earlier.begin(),
                              known.earlier.end(), std::back_inserter(still));
    else
        still = known.earlier;
    return writeVersionFile(cacheRoot, still);
}

bool CacheVersionFile::createCacheVerFile(const QString& cacheRoot)
{
    const QString path = cacheRoot + "/" + kFileName;
    if (LocalPath::exists(path))
        return true;
    QDir().mkdir(cacheRoot);
    // The root is this build's from now on, whether the file can be written or not: no cache
    // built here is excused its record.
    setKnown(cacheRoot, Known{Kind::ThisBuild, {}});
    return writeVersionFile(cacheRoot, {});
}

bool CacheVersionFile::createCacheVerFile()
{
    return createCacheVerFile(cacheTools::cacheRoot());
}

bool CacheVersionFile::clearOutdatedCache(const QString& cacheRoot)
{
    const Known read = readKnown(cacheRoot);
    if (read.kind == Kind::Missing) {
        removeCaches(cacheRoot);
        createCacheVerFile(cacheRoot);
        return true;
    }
    // An earlier build's root: its caches are kept and still checked as it checked them;
    // every cache built from now on proves itself by its record. Any other file is left as
    // it is, and lists no earlier cache.
    const Known known = takeThisBuildsForm(cacheRoot, read);
    if (read.kind == Kind::EarlierBuild)
        writeVersionFile(cacheRoot, known.earlier);
    setKnown(cacheRoot, known);
    return false;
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
    if (!removed)
        return false;
    // No earlier cache is left to be checked as one: a cache built under one of their names
    // from now on is this build's. A version file that cannot be read stays as it is, and
    // still excuses none.
    const Kind kind = readKnown(cacheRoot).kind;
    if (kind == Kind::Missing || kind == Kind::Unreadable)
        return true;
    setKnown(cacheRoot, Known{Kind::ThisBuild, {}});
    return writeVersionFile(cacheRoot, {});
}
