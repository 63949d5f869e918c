#include "Common/SettingsCopy.h"

#include "fileio/SafeFileWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <memory>

namespace {

// The program's own folder for the copies: private (0700), locked while the program runs,
// removed with everything in it at exit (and its files on an interrupt). Made on first use;
// tried again on the next when it could not be made. Empty when there is none.
QString privateFolder()
{
    static QMutex mutex;
    static std::unique_ptr<SafeFileWriter::ScratchFolder> folder;
    const QMutexLocker locker(&mutex);
    if (!folder) {
        try {
            folder = std::make_unique<SafeFileWriter::ScratchFolder>(
                QFile::encodeName(QDir::tempPath() + QStringLiteral("/vexal-settings")).toStdString());
        } catch (const SafeFileWriter::Error&) {
            return QString();
        } catch (const std::bad_alloc&) {
            return QString();
        }
    }
    return QFile::decodeName(folder->path().c_str());
}

// A new name in the private folder: Qt keeps what it parsed of a name while the file's size
// and time look unchanged, so a name is never used twice.
QString newCopyPath()
{
    static std::atomic<quint64> next{0};
    const QString folder = privateFolder();
    if (folder.isEmpty())
        return QString();
    return folder + QStringLiteral("/copy-") + QString::number(next.fetch_add(1)) + QStringLiteral(".ini");
}

} // namespace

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
        m_copy = newCopyPath();
        QString problem;
        m_copied = !m_copy.isEmpty() && FileReplace::writeScratch(m_copy, m_content.bytes, problem);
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
}

QSettings::Status SettingsCopy::status() const
{
    if (!m_copied)
        return QSettings::AccessError;
    return m_settings->status();
}
