#include "PointsInternal/cacheTools.h"
#include "Common/LocalPath.h"
#include "Common/FileReplace.h"
#include "fileio/WriteError.h"

#include "PointsInternal/CacheBoxFile.h"
#include "PointsInternal/CacheCheck.h"
#include "PointsInternal/EditWriteSteps.h"
#include "PointsInternal/SourceStamp.h"
#include "PointsInternal/ClassesFile.h"
#include "PointsInternal/detail/CubeFileLayout.h"

#include "Common/BaseClass.h"
#include "Common/TempFilePool.h"
#include "fileio/SafeFileWriter.h"
#include "Common/PathCodec.h"
#include "Common/RegularFile.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <cerrno>
#include <charconv>

#include <sys/stat.h>
#include <stdexcept>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QMutex g_rootMutex;
QString g_cacheRoot;

void writeWhole(const QString& path, const QByteArray& bytes, const char* who)
{
    FileReplace::Output file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw WriteError(std::string("cacheTools::") + who + " - " + path.toStdString()
                             + ": cannot write: " + file.errorString().toStdString(),
                         file.systemError());
}

} // namespace

void cacheTools::setCacheRoot(const QString& root)
{
    QMutexLocker locker(&g_rootMutex);
    g_cacheRoot = root;
}

QString cacheTools::cacheRoot()
{
    QMutexLocker locker(&g_rootMutex);
    if (g_cacheRoot.isEmpty())
        throw std::logic_error("cacheTools::cacheRoot - no cache root installed (cacheTools::setCacheRoot)");
    return g_cacheRoot;
}

QByteArray cacheTools::pathBytes(const QString& path)
{
    // Windows-1250 where the code page holds every character, so that caches made elsewhere
    // still match; the name's own bytes otherwise (UTF-8, and the bytes a name in the desktop's
    // 8-bit encoding keeps), where Windows-1250 or Qt's UTF-8 would turn distinct characters
    // into one "?" and let two sources share a cache.
    if (PathCodec::canEncodeCp1250(path))
        return PathCodec::toCp1250(path);
    return LocalPath::toBytes(path);
}

QString cacheTools::getEncryptedFileName(const QString& fileName)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(pathBytes(fileName), QCryptographicHash::Md5).toHex());
}

QString cacheTools::getCacheFilePath(const QString& cachePath, const QString& fileName)
{
    const QString folder =
        cachePath + "/" + getEncryptedFileName(fileName).left(CACHE_PREFIX_COUNT) + "/";
    QDir().mkpath(folder);
    return folder;
}

QString cacheTools::cubeFileName(const QString& basePath, int x, int y, int z, int copy)
{
    QString name = basePath + QStringLiteral("_%1_%2_%3").arg(x).arg(y).arg(z);
    if (copy >= 0)
        name += QLatin1Char('_') + QString::number(copy);
    return name + QStringLiteral(".cache");
}

namespace {

// A number as QString::number writes an int: an optional "-" (not before 0), no leading zero.
std::optional<int> plainInt(QStringView text, bool sign)
{
    QStringView digits = text;
    if (sign && digits.startsWith(u'-'))
        digits = digits.mid(1);
    if (digits.isEmpty() || (digits.size() > 1 && digits.front() == u'0') || (digits != text && digits == u"0"))
        return std::nullopt;
    for (const QChar c : digits)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    bool ok = false;
    const int value = text.toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

// The suffixes of a cache's companions: cache name + suffix, exactly.
const char* const kCompanionSuffixes[] = {".box", ".classList", ".hdr", ".hist", ".edit", ".src", ".check"};

} // namespace

std::optional<cacheTools::SCubeName> cacheTools::cubeOf(const QString& cacheName, const QString& fileName,
                                                        CubeNaming naming)
{
    static const QString kCubeSuffix = QStringLiteral(".cache");
    if (cacheName.isEmpty() || !fileName.startsWith(cacheName) || !fileName.endsWith(kCubeSuffix)
        || fileName.size() <= cacheName.size() + kCubeSuffix.size() || fileName.at(cacheName.size()) != u'_')
        return std::nullopt;
    const QStringView numbers =
        QStringView(fileName).mid(cacheName.size() + 1, fileName.size() - cacheName.size() - 1 - kCubeSuffix.size());
    const QList<QStringView> parts = numbers.split(u'_');
    if (parts.size() != (naming == CubeNaming::Merged ? 4 : 3))
        return std::nullopt;
    SCubeName cube;
    int* const fields[] = {&cube.x, &cube.y, &cube.z, &cube.copy};
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const std::optional<int> value = plainInt(parts[i], i < 3);
        if (!value)
            return std::nullopt;
        *fields[i] = *value;
    }
    return cube;
}

namespace {

// The names in `folder` that are no folder (files, links to files, broken links, special
// files), sorted, by the folder's bytes (LocalPath): QDir leaves out every name that is no
// UTF-8, a cache written in a folder named in the desktop's 8-bit encoding among them.
QStringList entriesOf(const QString& folder)
{
    QStringList names;
    const QByteArray path = LocalPath::toBytes(folder) + '/';
    DIR* dir = ::opendir(path.constData());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name == "." || name == "..")
            continue;
        struct stat st;
        if (::stat((path + name).constData(), &st) == 0 && S_ISDIR(st.st_mode))
            continue;
        names << LocalPath::fromBytes(name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

QStringList cacheTools::listCubeFiles(const QString& folder, const QString& cacheName, CubeNaming naming)
{
    QStringList cubes;
    if (cacheName.isEmpty())
        return cubes;
    for (const QString& entry : entriesOf(folder)) {
        if (cubeOf(cacheName, entry, naming))
            cubes.append(entry);
    }
    return cubes;
}

bool cacheTools::removeCacheFiles(const QString& folder, const QString& cacheName, CubeNaming naming)
{
    if (cacheName.isEmpty())
        return false;
    // By the names' bytes (LocalPath), as entriesOf() lists them. unlink removes a link
    // itself, never what it points to.
    const auto removed = [&folder](const QString& name) {
        return ::unlink(LocalPath::toBytes(folder + QLatin1Char('/') + name).constData()) == 0 || errno == ENOENT;
    };
    // The header copy first: it is what makes a cache count as whole, so a removal stopped
    // half way never leaves a cache that looks valid. When it cannot go, nothing else does.
    if (!removed(cacheName + ".hdr"))
        return false;
    bool allRemoved = true;
    for (const QString& entry : entriesOf(folder)) {
        if (isFileOfCache(cacheName, entry, naming) && !removed(entry))
            allRemoved = false;
    }
    return allRemoved;
}

bool cacheTools::isFileOfCache(const QString& cacheName, const QString& fileName, CubeNaming naming)
{
    if (cacheName.isEmpty() || !fileName.startsWith(cacheName))
        return false;
    // The build lock (and its helper file) belongs to whoever builds the cache: a removal or
    // a replacement of the cache may be part of that build. It is no companion.
    const QStringView rest = QStringView(fileName).mid(cacheName.size());
    for (const char* suffix : kCompanionSuffixes)
        if (rest == QLatin1String(suffix))
            return true;
    return cubeOf(cacheName, fileName, naming).has_value();
}

std::function<bool(const std::string& fileName)> cacheTools::setMembers(const QString& cacheName)
{
    return [cacheName](const std::string& fileName) {
        return isFileOfCache(cacheName, LocalPath::fromBytes(QByteArray::fromStdString(fileName)));
    };
}

void cacheTools::writeBBoxFile(const QString& fileName, double xmin, double ymin, double zmin,
                               double xmax, double ymax, double zmax, float mini, float maxi,
                               double firstPointx, double firstPointy, double firstpointz,
                               double cubesize, qint64 numberOfPoints, QVector<int> classVec)
{
    SCacheBox box;
    box.pointsCount = numberOfPoints;
    box.bbox = {xmin, ymin, zmin, xmax, ymax, zmax};
    box.minIntensity = mini;
    box.maxIntensity = maxi;
    box.origin = {firstPointx, firstPointy, firstpointz};
    box.minZ = zmin;
    box.maxZ = zmax;
    box.cubeSize = cubesize;
    CacheBoxFile::write(fileName + ".box", box);
    if (!ClassesFile::writeCodes(fileName + ".classList", classVec))
        throw std::runtime_error("cacheTools::writeBBoxFile - " + fileName.toStdString()
                                 + ".classList: cannot write the class list");
}

std::optional<QByteArray> cacheTools::readHeaderBytes(const QString& sourcePath)
{
    // By the name's bytes, the one way: QFile takes a name as UTF-8 and finds no file of a
    // name in the desktop's 8-bit encoding.
    RegularFile file(sourcePath);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.read(CubeFileLayout::kHeaderCopySize);
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

void cacheTools::writeHeaderCopy(const QString& basePath, const QByteArray& header)
{
    writeWhole(basePath + ".hdr", header.left(CubeFileLayout::kHeaderCopySize), "writeHeaderCopy");
}

void cacheTools::replaceCache(SafeFileSet& set, const QString& cacheName,
                              const std::vector<std::pair<QString, QByteArray>>& companions,
                              const std::function<bool(const QString& fileName)>& earlier,
                              const CubeDigests* written, quint16 highestClass)
{
    // The cubes are written through this thread's pool of handles: closed before they move.
    TempFilePool::getInstance().closeAll();
    const QString work = LocalPath::fromBytes(QByteArray::fromStdString(set.workFolder()));
    const QStringList cubes = listCubeFiles(work, cacheName);
    std::vector<std::string> names;
    names.reserve(std::size_t(cubes.size()));
    for (const QString& cube : cubes)
        names.push_back(LocalPath::toBytes(cube).toStdString());
    set.adopt(names);
    // The check record, made of the cubes as they are now final and of the summary, goes just
    // before the header copy, which makes the cache count as whole: an open compares the cache
    // with it (CacheCheck::check).
    QByteArray box;
    for (const auto& [name, bytes] : companions)
        if (name == cacheName + ".box")
            box = bytes;
    const QByteArray record = CacheCheck::encode(CacheCheck::describe(work, cacheName, cubes, box, written, highestClass));
    const auto addRecord = [&] {
        set.add(LocalPath::toBytes(cacheName + CacheCheck::kSuffix).toStdString(), record.constData(),
                std::size_t(record.size()));
    };
    bool recorded = false;
    for (const auto& [name, bytes] : companions) {
        if (!recorded && name == cacheName + ".hdr") {
            addRecord();
            recorded = true;
        }
        set.add(LocalPath::toBytes(name).toStdString(), bytes.constData(), std::size_t(bytes.size()));
    }
    if (!recorded)
        addRecord();
    set.removeOthersWithCommit([&earlier](const std::string& file) {
        return earlier(LocalPath::fromBytes(QByteArray::fromStdString(file)));
    });
    set.commit();
}

bool cacheTools::isCacheValidFor(const QString& basePath, const QString& sourcePath)
{
    if (hasEditMarker(basePath))
        return false;
    const std::optional<QByteArray> copy = readHeaderBytes(basePath + ".hdr");
    const std::optional<QByteArray> source = readHeaderBytes(sourcePath);
    return copy && source && *copy == *source && SourceStamp::matches(basePath, sourcePath);
}

namespace {
// Marks an origin file written as UTF-8 (a path Windows-1250 cannot hold); Windows-1250
// text never starts with these bytes ("ď»ż").
const QByteArray kUtf8Mark("\xEF\xBB\xBF");
} // namespace

void cacheTools::writeOriginFile(const QString& folder, const QString& sourcePath)
{
    const QByteArray bytes = PathCodec::canEncodeCp1250(sourcePath)
                                 ? PathCodec::toCp1250(sourcePath)
                                 : kUtf8Mark + LocalPath::toBytes(sourcePath);
    writeWhole(folder + "/" + kOriginFileName, bytes, "writeOriginFile");
}

std::optional<QString> cacheTools::readOriginFile(const QString& folder)
{
    QFile file(folder + "/" + kOriginFileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (bytes.startsWith(kUtf8Mark))
        return LocalPath::fromBytes(bytes.mid(kUtf8Mark.size()));
    return PathCodec::fromCp1250(bytes);
}

void cacheTools::setEditMarker(const QString& basePath, bool present)
{
    const QString path = basePath + ".edit";
    if (present) {
        if (!LocalPath::exists(path)) {
            EditWriteSteps::pass("create " + path.toStdString());
            writeWhole(path, QByteArray(), "setEditMarker");
        }
        return;
    }
    if (!LocalPath::exists(path))
        return;
    EditWriteSteps::pass("remove " + path.toStdString());
    if (!QFile::remove(path))
        throw std::runtime_error("cacheTools::setEditMarker - " + path.toStdString()
                                 + ": cannot remove the edit marker");
}

bool cacheTools::hasEditMarker(const QString& basePath)
{
    return LocalPath::exists(basePath + ".edit");
}

namespace {
constexpr const char* kPendingWord = "pending";
constexpr const char* kSavingWord = "saving";
constexpr const char* kLetGoText = "let go";
constexpr qint64 kMaxEditMarkBytes = 64; // the longest text written: "saving " and 19 digits
} // namespace

void cacheTools::writeEditMarker(const QString& basePath, const SEditMark& mark)
{
    QByteArray text;
    if (mark.state == SEditMark::State::LetGo) {
        text = kLetGoText;
    } else {
        text = mark.state == SEditMark::State::Saving ? kSavingWord : kPendingWord;
        if (mark.points)
            text += ' ' + QByteArray::number(*mark.points);
        if (mark.points && mark.sourceFile)
            text += ' ' + QByteArray::number(*mark.sourceFile);
    }
    const QString path = basePath + ".edit";
    EditWriteSteps::pass("mark " + path.toStdString() + " " + text.toStdString());
    writeWhole(path, text, "writeEditMarker");
}

std::optional<cacheTools::SEditMark> cacheTools::readEditMarker(const QString& basePath)
{
    RegularFile file(basePath + ".edit", kMaxEditMarkBytes);
    if (!file.open(QIODevice::ReadOnly))
        return file.status() == InputFile::Status::Missing ? std::nullopt : std::optional<SEditMark>(SEditMark{});
    const QByteArray text = file.readAll().trimmed();
    SEditMark mark;
    if (text == kLetGoText) {
        mark.state = SEditMark::State::LetGo;
        return mark;
    }
    const QList<QByteArray> words = text.split(' ');
    const bool saving = !words.isEmpty() && words[0] == kSavingWord;
    if ((words.size() != 2 && words.size() != 3) || (words[0] != kPendingWord && !saving))
        return mark;
    mark.state = saving ? SEditMark::State::Saving : SEditMark::State::Pending;
    qint64 points = 0;
    const char* end = words[1].constData() + words[1].size();
    if (const auto [at, error] = std::from_chars(words[1].constData(), end, points);
        error == std::errc() && at == end && points >= 0)
        mark.points = points;
    quint64 number = 0;
    if (words.size() == 3) {
        const char* last = words[2].constData() + words[2].size();
        if (const auto [at, error] = std::from_chars(words[2].constData(), last, number); error == std::errc() && at == last)
            mark.sourceFile = number;
    }
    return mark;
}

std::optional<quint64> cacheTools::fileNumber(const QString& path)
{
    struct stat st {};
    if (::stat(LocalPath::toBytes(path).constData(), &st) != 0)
        return std::nullopt;
    return quint64(st.st_ino);
}
