#include "Common/SettingsCopy.h"

#include "Common/ErrorText.h"
#include "Common/LocalPath.h"
#include "fileio/SafeFileWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>

#include <map>
#include <memory>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("SettingsCopy", text);
}

// Where the private folders for the copies may be, in order: the temporary folder, then the
// session's own folder and memory (a full or read-only TMPDIR must not make a readable
// project unreadable), then the user's cache folder.
QStringList scratchPlaces()
{
    QStringList places{QDir::tempPath()};
    if (const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR"); !runtime.isEmpty())
        places << runtime;
    places << QStringLiteral("/dev/shm");
    if (const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation); !cache.isEmpty())
        places << cache;
    places.removeDuplicates();
    return places;
}

// The program's own folders for the copies, one per place: private (0700), locked while the
// program runs, removed with everything in it at exit (and its files on an interrupt). Made
// on first use; tried again on the next when it could not be made.
class ScratchFolders {
public:
    // A new name in the folder of place `index`, a name never used twice (Qt keeps what it
    // parsed of a name while the file's size and time look unchanged); empty, with the
    // reason, when the folder cannot be made there.
    QString newCopyPath(int index, QString& problem)
    {
        const QMutexLocker locker(&m_mutex);
        std::unique_ptr<SafeFileWriter::ScratchFolder>& folder = m_folders[index];
        if (!folder) {
            try {
                folder = std::make_unique<SafeFileWriter::ScratchFolder>(
                    LocalPath::toBytes(m_places.at(index) + QStringLiteral("/vexal-settings")).toStdString());
            } catch (const SafeFileWriter::Error& e) {
                problem = userErrorText(e);
                return QString();
            } catch (const std::bad_alloc&) {
                problem = tr("out of memory");
                return QString();
            }
        }
        return LocalPath::fromBytes(folder->path().c_str()) + QStringLiteral("/copy-") + QString::number(m_next++)
            + QStringLiteral(".ini");
    }
    const QStringList& places() const { return m_places; }

    // What was said of the first place, when a copy could not be made there; said once.
    void noteFallback(const QString& problem, const QString& usedPlace)
    {
        QString notice;
        {
            const QMutexLocker locker(&m_mutex);
            if (!m_notice.isEmpty())
                return;
            m_notice = notice =
                tr("The scratch folder %1 cannot be written (%2): settings files are read through %3 instead")
                    .arg(QDir::toNativeSeparators(m_places.first()), problem, QDir::toNativeSeparators(usedPlace));
        }
        // Outside the lock: the log writer the notice reaches may read settings of its own.
        SafeFileWriter::notify(SafeFileWriter::Notice::User, notice.toStdString());
    }
    QString notice() const
    {
        const QMutexLocker locker(&m_mutex);
        return m_notice;
    }

private:
    mutable QMutex m_mutex;
    const QStringList m_places = scratchPlaces();
    std::map<int, std::unique_ptr<SafeFileWriter::ScratchFolder>> m_folders;
    quint64 m_next = 0;
    QString m_notice;
};

ScratchFolders& scratchFolders()
{
    static ScratchFolders folders;
    return folders;
}

} // namespace

QString SettingsCopy::scratchNotice()
{
    return scratchFolders().notice();
}

SettingsCopy::SettingsCopy(const QString& path, qint64 maxBytes)
{
    if (!path.isEmpty() && !QFileInfo(path).isNativePath()) {
        // Built into the program: no outside file.
        m_content.outcome = StartupFile::Outcome::Read;
        m_copied = true;
        open(path);
        return;
    }
    m_content = StartupFile::read(path, maxBytes);
    copyAndOpen();
}

SettingsCopy::SettingsCopy(StartupFile::Content content)
    : m_content(std::move(content))
{
    copyAndOpen();
}

void SettingsCopy::copyAndOpen()
{
    if (m_content.outcome == StartupFile::Outcome::Read) {
        ScratchFolders& folders = scratchFolders();
        QString firstProblem;
        for (int i = 0; i < folders.places().size() && !m_copied; ++i) {
            QString problem;
            m_copy = folders.newCopyPath(i, problem);
            m_copied = !m_copy.isEmpty() && FileReplace::writeScratch(m_copy, m_content.bytes, problem);
            if (!m_copied && !m_copy.isEmpty())
                QFile::remove(m_copy); // a part written before the folder's room ran out
            if (!m_copied) {
                m_copy.clear();
                if (firstProblem.isEmpty())
                    firstProblem = problem;
            } else if (i > 0) {
                folders.noteFallback(firstProblem, folders.places().at(i));
            }
        }
        if (!m_copied)
            m_scratchProblem = tr("the scratch folder %1 cannot be written (%2)")
                                   .arg(QDir::toNativeSeparators(folders.places().first()), firstProblem);
    }
    open(m_copied ? m_copy : QString());
}

SettingsCopy::~SettingsCopy()
{
    m_settings.reset();
    if (!m_copy.isEmpty()) {
        QFile::remove(m_copy);
        QFile::remove(m_copy + QStringLiteral(".lock")); // Qt's, when the copy was written
    }
}

void SettingsCopy::open(const QString& qtPath)
{
    // An empty name gives settings in memory only.
    m_settings = std::make_unique<QSettings>(qtPath, QSettings::IniFormat);
    // What is set here changes only the copy (or the memory).
    if (m_settings->status() == QSettings::NoError)
        FileReplace::readStoredNames(*m_settings);
}

QSettings::Status SettingsCopy::status() const
{
    if (!m_copied)
        return QSettings::AccessError;
    return m_settings->status();
}
