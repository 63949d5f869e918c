#include "Common/StartupFile.h"

#include "Common/LocalPath.h"
#include "Common/ApplicationInfo.h"
#include "Common/FileReplace.h"
#include "Common/INotifier.h"
#include "Common/SettingsCopy.h"
#include "fileio/InputFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QList>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QStandardPaths>
#include <QThread>

#include <atomic>
#include <memory>
#include <vector>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace StartupFile {

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("StartupFile", text);
}

// Qt's settings file holds the window's state, a few remembered places and the WMS history
// with every layer of each server (about 290 bytes a layer): megabytes. Its writer never
// writes more than this, so a file of ours is never set aside.
constexpr qint64 kMaxUserSettingsBytes = FileReplace::kMaxSettingsBytes;

std::atomic<INotifier*> g_notifier{nullptr};
std::atomic<ReadObserver> g_readObserver{nullptr};

void readDone(const QString& path)
{
    if (const ReadObserver observer = g_readObserver.load())
        observer(path);
}

// In the window's status line, from any thread: the notifier is the GUI thread's.
void tellInWindow(const QString& text)
{
    INotifier* notifier = g_notifier.load();
    QCoreApplication* app = QCoreApplication::instance();
    if (!notifier || !app)
        return;
    if (QThread::currentThread() == app->thread()) {
        notifier->showStatus(text, mlWarning);
        return;
    }
    QMetaObject::invokeMethod(
        app,
        [text] {
            if (INotifier* now = g_notifier.load())
                now->showStatus(text, mlWarning);
        },
        Qt::QueuedConnection);
}

QString notAFileWhy()
{
    return tr("it is a pipe, a device or a folder, not a regular file");
}

QString tooLargeWhy(qint64 size, qint64 maxBytes)
{
    return tr("%1 bytes, more than such a file holds: at most %2").arg(size).arg(maxBytes);
}

enum class Kind { Missing, Regular, Other, Unknown };

// What is at `path`, following links, without opening it.
Kind look(const QString& path, qint64* size = nullptr, int* error = nullptr)
{
    struct stat st {};
    if (::stat(LocalPath::toBytes(path).constData(), &st) != 0) {
        if (error)
            *error = errno;
        return errno == ENOENT || errno == ENOTDIR ? Kind::Missing : Kind::Unknown;
    }
    if (size)
        *size = qint64(st.st_size);
    return S_ISREG(st.st_mode) ? Kind::Regular : Kind::Other;
}

} // namespace

Content read(const QString& path, qint64 maxBytes)
{
    Content content;
    std::string bytes;
    std::string problem;
    const InputFile::Status status = InputFile::readAll(LocalPath::toBytes(path).toStdString(),
                                                        std::uint64_t(std::max<qint64>(maxBytes, 0)), bytes, &problem);
    switch (status) {
    case InputFile::Status::Open:
        content.outcome = Outcome::Read;
        content.bytes = QByteArray(bytes.data(), qsizetype(bytes.size()));
        readDone(path);
        return content;
    case InputFile::Status::Missing: return content;
    case InputFile::Status::NotAFile:
        content.outcome = Outcome::NotAFile;
        content.problem = notAFileWhy();
        return content;
    case InputFile::Status::TooLarge: content.outcome = Outcome::TooLarge; break;
    case InputFile::Status::Unreadable: content.outcome = Outcome::Unreadable; break;
    }
    content.problem = QString::fromLocal8Bit(problem.c_str());
    return content;
}

QString setAside(const QString& path, const QString& why)
{
    const QString shown = QDir::toNativeSeparators(path);
    QString said;
    if (look(path) == Kind::Other) {
        // Renaming would only move the problem: left for the user, and never written.
        said = tr("%1 cannot be used (%2); it was skipped and left as it is.").arg(shown, why);
    } else {
        const QString stem = path + QStringLiteral(".bad-")
            + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        QString aside = stem;
        for (int n = 2; LocalPath::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
            aside = stem + QLatin1Char('-') + QString::number(n);
        if (QFile::rename(path, aside))
            said = tr("%1 cannot be used (%2); it was moved to %3.").arg(shown, why, QDir::toNativeSeparators(aside));
        else
            said = tr("%1 cannot be used (%2) and cannot be moved aside; it was not used.").arg(shown, why);
    }
    qWarning().noquote() << said;
    return said;
}

std::optional<QByteArray> readOrSetAside(const QString& path, qint64 maxBytes, QString* said)
{
    if (said)
        said->clear();
    Content content = read(path, maxBytes);
    switch (content.outcome) {
    case Outcome::Read: return std::move(content.bytes);
    case Outcome::Missing: return std::nullopt;
    case Outcome::NotAFile:
    case Outcome::TooLarge:
    case Outcome::Unreadable: break;
    }
    const QString text = setAside(path, content.problem);
    if (said)
        *said = text;
    return std::nullopt;
}

bool mayReplace(const QString& path)
{
    const Kind kind = look(path);
    return kind == Kind::Missing || kind == Kind::Regular;
}

QString notReplacedText(const QString& path)
{
    return tr("%1 is %2").arg(QDir::toNativeSeparators(path), FileReplace::notRegularFileReason());
}

void setReadObserver(ReadObserver observer)
{
    g_readObserver.store(observer);
}

void setNotifier(INotifier* notifier)
{
    g_notifier.store(notifier);
}

bool writeUserSettings(const std::function<void(QSettings&)>& write, QString* error)
{
    // One writer at a time: two would each start from the same earlier file, and the second
    // would drop what the first wrote.
    static QMutex writing;
    const QMutexLocker locker(&writing);
    const QString own = userSettingsFiles().constFirst();
    for (const QString& file : userSettingsFiles()) {
        if (look(file) == Kind::Other) {
            // Its settings live in memory for this run (userSettings): nothing replaces it.
            if (error)
                *error = QStringLiteral("%1 is %2").arg(QDir::toNativeSeparators(file), FileReplace::notRegularFileReason());
            return false;
        }
    }
    QDir().mkpath(QFileInfo(own).absolutePath());
    QString why;
    if (FileReplace::writeSettings(own, write, &why))
        return true;
    const QString text = tr("%1 could not be written: %2").arg(QDir::toNativeSeparators(own), why);
    qWarning().noquote() << text;
    if (error)
        *error = text;
    return false;
}

QStringList userSettingsFiles()
{
    const QString root = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/')
        + QLatin1String(ApplicationInfo::kOrganizationName);
    return {root + QLatin1Char('/') + QLatin1String(ApplicationInfo::kApplicationName) + QStringLiteral(".conf"),
            root + QStringLiteral(".conf")};
}

QStringList sharedSettingsFiles()
{
    // Qt reads the same two names in every folder of XDG_CONFIG_DIRS (/etc/xdg by default),
    // which the configuration locations list after the user's own folder.
    const QString own = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QStringList files;
    for (const QString& dir : QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation)) {
        if (dir == own)
            continue;
        files << dir + QLatin1Char('/') + QLatin1String(ApplicationInfo::kOrganizationName) + QLatin1Char('/')
                + QLatin1String(ApplicationInfo::kApplicationName) + QStringLiteral(".conf");
    }
    // Every application file first, then every organisation file.
    const qsizetype apps = files.size();
    for (qsizetype i = 0; i < apps; ++i)
        files << QFileInfo(files.at(i)).absolutePath() + QStringLiteral(".conf");
    return files;
}

namespace {

// A file of the user's settings as seen through its descriptor: the same file, size and
// times mean the same bytes.
struct Identity {
    QString path;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    bool operator==(const Identity& other) const
    {
        return path == other.path && device == other.device && inode == other.inode && size == other.size
            && modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec
            && changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
};

// One of the files opened the one way, and still open: whether it is to be used is decided
// before anything is read.
struct Opened {
    QString path;
    InputFile file;
    Identity identity;
};

Opened openSettingsFile(const QString& path)
{
    Opened opened{path, InputFile::open(LocalPath::toBytes(path).toStdString(), std::uint64_t(kMaxUserSettingsBytes)), {}};
    struct stat st {};
    if (opened.file.isOpen() && ::fstat(opened.file.fd(), &st) == 0)
        opened.identity = {path, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    return opened;
}

// The whole of an opened file through its descriptor; empty when it changed while it was
// read (its size is then not the one seen).
std::optional<QByteArray> readOpened(Opened& opened)
{
    QByteArray bytes(qsizetype(opened.file.size()), Qt::Uninitialized);
    char more = 0;
    if (!opened.file.readExactly(bytes.data(), std::size_t(bytes.size())) || opened.file.readExactly(&more, 1))
        return std::nullopt;
    readDone(opened.path);
    return bytes;
}

// What userSettings last gave: the copy Qt parsed (kept open, so that Qt answers the next
// settings of it from what it parsed) and the files it was made from.
struct Kept {
    QList<Identity> sources;
    std::unique_ptr<SettingsCopy> copy;
};

// The settings of `sources`, the first file that holds a key giving its value, as Qt reads
// its own files one after the other. One file is parsed as it is; several are merged into a
// copy of their own. Null when a file changed while it was read.
std::unique_ptr<SettingsCopy> settingsOf(std::vector<Opened>& sources)
{
    QList<QByteArray> texts;
    for (Opened& source : sources) {
        std::optional<QByteArray> bytes = readOpened(source);
        if (!bytes)
            return nullptr;
        texts << *bytes;
    }
    if (texts.size() == 1)
        return std::make_unique<SettingsCopy>(Content{Outcome::Read, texts.constFirst(), QString()});
    auto merged = std::make_unique<SettingsCopy>(Content{Outcome::Read, QByteArray(), QString()});
    QSettings& into = merged->settings();
    for (const QByteArray& text : std::as_const(texts)) {
        SettingsCopy part(Content{Outcome::Read, text, QString()});
        for (const QString& key : part.settings().allKeys())
            if (!into.contains(key))
                into.setValue(key, part.settings().value(key));
    }
    into.sync();
    return merged;
}

} // namespace

QSettings userSettings(QString* said)
{
    // A file that stays in the way (a pipe, a shared file) is said once while it stays so: the
    // settings are made again each time a window remembers something. Once the file is found
    // usable (or gone), that is forgotten, and its coming back in the way is said again. A file
    // moved aside is said each time it happens.
    static QMutex toldMutex;
    static QSet<QString> told;
    if (said)
        said->clear();
    struct Problem {
        QString file;
        QString text;
        bool logged; // setAside logs its own
    };
    QList<Problem> problems;
    QStringList usable; // files that are no longer in the way
    bool inMemory = false;
    bool ownFileOnly = false;
    // Each file is opened once, the one way, and what the descriptor is decides: Qt is given
    // copies of the bytes read from it and never opens the files itself.
    std::vector<Opened> own;
    for (const QString& file : userSettingsFiles()) {
        Opened opened = openSettingsFile(file);
        switch (opened.file.status()) {
        case InputFile::Status::Open:
            usable << file;
            own.push_back(std::move(opened));
            break;
        case InputFile::Status::NotAFile:
            inMemory = true;
            problems.append({file,
                             tr("%1 cannot be used (%2); it was skipped and left as it is, and the settings of this "
                                "run are not kept.")
                                 .arg(QDir::toNativeSeparators(file), notAFileWhy()),
                             false});
            break;
        case InputFile::Status::TooLarge:
            problems.append(
                {file, setAside(file, tooLargeWhy(qint64(opened.file.size()), kMaxUserSettingsBytes)), true});
            break;
        case InputFile::Status::Missing: usable << file; break;
        case InputFile::Status::Unreadable: break; // as Qt, which reads what it can
        }
    }
    // The settings every user shares are not ours to move: without them the user's own file
    // is still read and kept.
    std::vector<Opened> shared;
    for (const QString& file : sharedSettingsFiles()) {
        Opened opened = openSettingsFile(file);
        QString why;
        switch (opened.file.status()) {
        case InputFile::Status::Open:
            usable << file;
            shared.push_back(std::move(opened));
            break;
        case InputFile::Status::NotAFile: why = notAFileWhy(); break;
        case InputFile::Status::TooLarge:
            why = tooLargeWhy(qint64(opened.file.size()), kMaxUserSettingsBytes);
            break;
        case InputFile::Status::Missing: usable << file; break;
        case InputFile::Status::Unreadable: break;
        }
        if (why.isEmpty())
            continue;
        ownFileOnly = true;
        problems.append({file,
                         tr("%1 cannot be used (%2); it was skipped and left as it is, and the settings shared by "
                            "all users are not read in this run.")
                             .arg(QDir::toNativeSeparators(file), why),
                         false});
    }
    QStringList untold;
    QStringList toLog;
    {
        QMutexLocker locker(&toldMutex);
        for (const QString& file : std::as_const(usable))
            told.remove(file);
        for (const Problem& problem : std::as_const(problems)) {
            if (!problem.logged) {
                if (told.contains(problem.file))
                    continue;
                told.insert(problem.file);
            }
            untold << problem.text;
            if (!problem.logged)
                toLog << problem.text;
        }
    }
    for (const QString& text : std::as_const(toLog))
        qWarning().noquote() << text;
    if (said)
        *said = untold.join(QLatin1Char('\n'));
    else
        for (const QString& text : std::as_const(untold))
            tellInWindow(text);
    if (inMemory)
        return QSettings(QString(), QSettings::IniFormat);

    std::vector<Opened> sources;
    const QString ownFile = userSettingsFiles().constFirst();
    for (Opened& opened : own)
        if (!ownFileOnly || opened.path == ownFile)
            sources.push_back(std::move(opened));
    if (!ownFileOnly)
        for (Opened& opened : shared)
            sources.push_back(std::move(opened));
    QList<Identity> identities;
    for (const Opened& source : std::as_const(sources))
        identities << source.identity;

    // Made again only when a file changed: the user's file can hold megabytes (a WMS history
    // of thousands of layers) and a window reads it each time it remembers something.
    static QMutex keptMutex;
    static Kept* kept = new Kept; // never destroyed: Qt's settings are gone at exit
    const QMutexLocker locker(&keptMutex);
    if (!kept->copy || kept->sources != identities) {
        kept->copy = settingsOf(sources);
        kept->sources = identities;
        if (!kept->copy) {
            // Changed while it was read: read again the next time.
            kept->sources.clear();
            return QSettings(QString(), QSettings::IniFormat);
        }
    }
    if (kept->copy->copyPath().isEmpty())
        return QSettings(QString(), QSettings::IniFormat);
    return QSettings(kept->copy->copyPath(), QSettings::IniFormat);
}

} // namespace StartupFile
