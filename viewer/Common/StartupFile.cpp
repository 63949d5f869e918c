#include "Common/StartupFile.h"

#include "Common/ApplicationInfo.h"
#include "Common/FileReplace.h"
#include "Common/INotifier.h"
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
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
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
    const InputFile::Status status = InputFile::readAll(QFile::encodeName(path).toStdString(),
                                                        std::uint64_t(std::max<qint64>(maxBytes, 0)), bytes, &problem);
    switch (status) {
    case InputFile::Status::Open:
        content.outcome = Outcome::Read;
        content.bytes = QByteArray(bytes.data(), qsizetype(bytes.size()));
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
        for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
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
        const QString root = dir + QLatin1Char('/') + QLatin1String(ApplicationInfo::kOrganizationName);
        files << root + QLatin1Char('/') + QLatin1String(ApplicationInfo::kApplicationName) + QStringLiteral(".conf")
              << root + QStringLiteral(".conf");
    }
    return files;
}

QSettings userSettings(QString* said)
{
    // A file that stays in the way (a pipe, a shared file) is said once per process: the
    // settings are made again each time a window remembers something. A file moved aside is
    // said each time it happens.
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
    bool inMemory = false;
    bool ownFileOnly = false;
    // Only looked at: QSettings reads them itself, as soon as it is made.
    for (const QString& file : userSettingsFiles()) {
        qint64 size = 0;
        const Kind kind = look(file, &size);
        if (kind == Kind::Other) {
            inMemory = true;
            problems.append({file,
                             tr("%1 cannot be used (%2); it was skipped and left as it is, and the settings of this "
                                "run are not kept.")
                                 .arg(QDir::toNativeSeparators(file), notAFileWhy()),
                             false});
        } else if (kind == Kind::Regular && size > kMaxUserSettingsBytes) {
            problems.append({file, setAside(file, tooLargeWhy(size, kMaxUserSettingsBytes)), true});
        }
    }
    // The settings every user shares are not ours to move: without them the user's own file
    // is still read and kept.
    for (const QString& file : sharedSettingsFiles()) {
        qint64 size = 0;
        const Kind kind = look(file, &size);
        QString why;
        if (kind == Kind::Other)
            why = notAFileWhy();
        else if (kind == Kind::Regular && size > kMaxUserSettingsBytes)
            why = tooLargeWhy(size, kMaxUserSettingsBytes);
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
    if (ownFileOnly)
        return QSettings(userSettingsFiles().constFirst(), QSettings::IniFormat);
    return QSettings(QLatin1String(ApplicationInfo::kOrganizationName), QLatin1String(ApplicationInfo::kApplicationName));
}

} // namespace StartupFile
