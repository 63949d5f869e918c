#include "Common/FileReplace.h"

#include <QSaveFile>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QStringList>
#include <QVariantMap>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileReplace {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("FileReplace", text);
}

QString errnoText(int err)
{
    return QString::fromLocal8Bit(std::strerror(err));
}

QByteArray encoded(const QString& path)
{
    return QFile::encodeName(path);
}

// The file a save replaces: the target of a link (the link stays a link), or the path itself
// when nothing is there yet.
struct Destination {
    QString path;
    bool exists = false;
    mode_t mode = 0;
    timespec modified{};
};

bool findDestination(const QString& path, Destination& d, QString& problem)
{
    const QFileInfo fi(path);
    if (!fi.exists()) {
        d.path = fi.absoluteFilePath();
        return true;
    }
    d.path = fi.canonicalFilePath();
    struct stat st {};
    if (::stat(encoded(d.path).constData(), &st) != 0) {
        problem = errnoText(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        problem = tr("it is not a regular file (a pipe, a device or a folder)");
        return false;
    }
    d.exists = true;
    d.mode = st.st_mode & 07777;
    d.modified = st.st_mtim;
    return true;
}

QString temporaryPrefix(const Destination& d)
{
    return "." + QFileInfo(d.path).fileName() + ".save-";
}

// What a save of the same file left when it was killed before its rename: regular files
// named exactly as a temporary of ours, old enough that no save still writes them. Nothing
// else beside the file is ever touched.
void removeLeftovers(const Destination& d)
{
    constexpr int kSecondsAnySaveTakes = 600;
    const QDir dir = QFileInfo(d.path).absoluteDir();
    const QRegularExpression ours("^" + QRegularExpression::escape(temporaryPrefix(d)) + "[0-9a-f]{6}$");
    const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-kSecondsAnySaveTakes);
    for (const QFileInfo& entry : dir.entryInfoList({temporaryPrefix(d) + "*"}, QDir::Files | QDir::Hidden | QDir::System)) {
        if (ours.match(entry.fileName()).hasMatch() && !entry.isSymLink() && entry.isFile()
            && entry.lastModified() < before)
            QFile::remove(entry.filePath());
    }
}

// A sibling of the destination, so that the rename never crosses file systems. Made with
// O_EXCL: a name already there (another save's, or anything of the user's) is never reused.
int createTemporary(const Destination& d, QString& tempPath, QString& problem)
{
    const QFileInfo fi(d.path);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString candidate = fi.absolutePath() + "/" + temporaryPrefix(d)
            + QString::number(QRandomGenerator::global()->generate() % 0x1000000, 16).rightJustified(6, '0');
        const int fd = ::open(encoded(candidate).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            // The replacement keeps the earlier file's permissions; a new file gets the umask's.
            if (d.exists)
                ::fchmod(fd, d.mode);
            tempPath = candidate;
            return fd;
        }
        if (errno != EEXIST) {
            problem = errnoText(errno);
            return -1;
        }
    }
    problem = errnoText(EEXIST);
    return -1;
}

// Every byte, retrying short and interrupted writes: a short write is how a full disk shows
// first, and only the next write says why.
bool writeAll(int fd, const QByteArray& bytes, QString& problem)
{
    qint64 done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            problem = errnoText(n < 0 ? errno : EIO);
            return false;
        }
        done += n;
    }
    return true;
}

qint64 milliseconds(const timespec& t)
{
    return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Qt answers every QSettings of a file from a cache while the file's size and modification
// time (in milliseconds) look as they did when it was read. File times advance in ticks of
// the kernel's coarse clock, so a file replaced within one tick by a text of the same size
// would be taken for the earlier one: the replacement is made at least a millisecond newer.
void makeNewerThan(int fd, const Destination& d)
{
    struct stat st {};
    if (!d.exists || ::fstat(fd, &st) != 0 || milliseconds(st.st_mtim) > milliseconds(d.modified))
        return;
    const qint64 ms = milliseconds(d.modified) + 1;
    const timespec times[2] = {{0, UTIME_OMIT}, {time_t(ms / 1000), long(ms % 1000) * 1000000}};
    ::futimens(fd, times);
}

// fsync and close both report errors of the writes (delayed allocation, network file systems).
bool syncAndClose(int fd, QString& problem)
{
    bool ok = true;
    if (::fsync(fd) != 0) {
        problem = errnoText(errno);
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        problem = errnoText(errno);
        ok = false;
    }
    return ok;
}

// The rename lives in the folder: without this a crash soon after may bring back the old file.
// Best effort: some file systems cannot sync a folder, and the file itself is already safe.
void syncFolderOf(const QString& path)
{
    const int fd = ::open(encoded(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool fail(QString* error, const QString& problem)
{
    if (error)
        *error = problem;
    return false;
}

bool replaceWith(const Destination& d, const QByteArray& bytes, QString* error)
{
    QString temp;
    QString problem;
    const int fd = createTemporary(d, temp, problem);
    if (fd < 0)
        return fail(error, problem);
    const bool written = writeAll(fd, bytes, problem);
    if (written)
        makeNewerThan(fd, d);
    else
        ::close(fd);
    if (!written || !syncAndClose(fd, problem) || ::rename(encoded(temp).constData(), encoded(d.path).constData()) != 0) {
        if (problem.isEmpty())
            problem = errnoText(errno);
        ::unlink(encoded(temp).constData());
        return fail(error, problem);
    }
    syncFolderOf(d.path);
    return true;
}

// A value as QSettings gives it back from the file: a number or a flag comes back as its
// text, a list of one item as that item, an empty list as nothing.
bool sameValue(const QVariant& written, const QVariant& read)
{
    if (written.metaType() == read.metaType())
        return written == read;
    const int type = written.typeId();
    if (type == QMetaType::QStringList || type == QMetaType::QVariantList)
        return written.toStringList() == read.toStringList();
    return written.toString() == read.toString();
}

// A copy of the earlier text beside the destination, for QSettings to write into.
bool writeDraft(const Destination& d, const QByteArray& earlier, QString& draft, QString& problem)
{
    const int fd = createTemporary(d, draft, problem);
    if (fd < 0)
        return false;
    const bool copied = writeAll(fd, earlier, problem);
    if (::close(fd) != 0 && copied) {
        problem = errnoText(errno);
        return false;
    }
    return copied;
}

// Runs `write` on the draft; `expected` gets every key and value the draft should now hold.
bool applySettings(const QString& draft, const std::function<void(QSettings&)>& write, QVariantMap& expected,
                   QString& problem)
{
    QSettings qs(draft, QSettings::IniFormat);
    write(qs);
    qs.sync();
    if (qs.status() == QSettings::FormatError)
        problem = tr("the earlier file could not be read as settings");
    else if (qs.status() != QSettings::NoError)
        problem = tr("the file could not be written (is the disk full?)");
    for (const QString& key : qs.allKeys())
        expected.insert(key, qs.value(key));
    return problem.isEmpty();
}

// Qt keeps the keys of every INI file it wrote or read in a cache per path, and answers from
// it while the file's size and time look unchanged: reading back under the same name would
// see what was meant, not what is on the disk. The draft is therefore read under a new name.
bool readBack(const Destination& d, const QString& draft, QString& checked, const QVariantMap& expected,
              QByteArray& bytes, QString& problem)
{
    const int fd = createTemporary(d, checked, problem);
    if (fd < 0)
        return false;
    ::close(fd);
    if (::rename(encoded(draft).constData(), encoded(checked).constData()) != 0) {
        problem = errnoText(errno);
        return false;
    }
    QFile file(checked);
    if (!file.open(QIODevice::ReadOnly)) {
        problem = file.errorString();
        return false;
    }
    bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        problem = file.errorString();
        return false;
    }
    QSettings check(checked, QSettings::IniFormat);
    bool complete = check.status() == QSettings::NoError && check.allKeys().size() == expected.size();
    for (auto it = expected.cbegin(); complete && it != expected.cend(); ++it)
        complete = check.contains(it.key()) && sameValue(it.value(), check.value(it.key()));
    if (!complete)
        problem = tr("the file written is incomplete (is the disk full?)");
    return complete;
}

} // namespace

bool writeBytes(const QString& path, const QByteArray& bytes, QString* error)
{
    Destination d;
    QString problem;
    if (!findDestination(path, d, problem))
        return fail(error, problem);
    removeLeftovers(d);
    return replaceWith(d, bytes, error);
}

bool writeSettings(const QString& path, const std::function<void(QSettings&)>& write, QString* error)
{
    Destination d;
    QString problem;
    if (!findDestination(path, d, problem))
        return fail(error, problem);
    removeLeftovers(d);
    QByteArray earlier;
    if (d.exists) {
        QFile file(d.path);
        if (!file.open(QIODevice::ReadOnly))
            return fail(error, file.errorString());
        earlier = file.readAll();
        if (file.error() != QFileDevice::NoError)
            return fail(error, file.errorString());
    }
    // QSettings writes a copy of the earlier file; what it wrote is read back and checked, and
    // then written once more by the checked writer, which reports every error of the disk.
    QString draft;
    QString checked;
    QVariantMap expected;
    QByteArray bytes;
    const bool ok = writeDraft(d, earlier, draft, problem) && applySettings(draft, write, expected, problem)
        && readBack(d, draft, checked, expected, bytes, problem);
    for (const QString& temporary : {draft, checked})
        if (!temporary.isEmpty())
            ::unlink(encoded(temporary).constData());
    if (!ok)
        return fail(error, problem.isEmpty() ? tr("the file could not be written") : problem);
    // Qt ends every line of the file, the last one too: the one byte a cut can drop without
    // changing a key or a value. It is written again, so a disk that is full by one byte fails.
    if (!bytes.isEmpty() && !bytes.endsWith('\n'))
        bytes += '\n';
    return replaceWith(d, bytes, error);
}

bool commit(QSaveFile& file)
{
    // Qt's own commit() flushes too, but drops that flush's error and renames what was written.
    return file.flush() && file.commit();
}

} // namespace FileReplace
