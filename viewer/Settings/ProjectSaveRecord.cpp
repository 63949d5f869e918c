#include "Settings/ProjectSaveRecord.h"

#include "Common/LocalPath.h"
#include "fileio/SafeFileWriter.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

constexpr char kRecords[] = "/project-saves";
constexpr qint64 kMaxRecordBytes = 64 * 1024; // a path, far above any the system takes

// One record per project file, named from its path's bytes: two saves of one project share it.
QString recordName(const QString& project)
{
    const QByteArray bytes = LocalPath::toBytes(LocalPath::absolute(project));
    return QStringLiteral("save-")
        + QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha1).toHex());
}

} // namespace

ProjectSaveRecord::ProjectSaveRecord(const QString& folder, const QString& project)
{
    if (folder.isEmpty())
        return;
    const QString records = folder + QLatin1String(kRecords);
    if (!QDir().mkpath(records))
        return;
    const QString record = records + QLatin1Char('/') + recordName(project);
    try {
        SafeFileWriter::writeFile(LocalPath::toBytes(record).toStdString(),
                                  LocalPath::toBytes(LocalPath::absolute(project)).toStdString());
        m_record = record;
    } catch (const std::exception&) {
        // Saved all the same; only a kill during it is not cleared at the next start.
    }
}

ProjectSaveRecord::~ProjectSaveRecord()
{
    if (m_record.isEmpty())
        return;
    QFile::remove(m_record);
    // The folder is there only while a save is under way (rmdir takes only an empty one).
    QDir().rmdir(QFileInfo(m_record).absolutePath());
}

QStringList ProjectSaveRecord::clearKilledSaves(const QString& folder)
{
    QStringList projects;
    if (folder.isEmpty())
        return projects;
    static const QRegularExpression exact(QStringLiteral("^save-[0-9a-f]{40}$"));
    const QDir records(folder + QLatin1String(kRecords));
    for (const QString& name : records.entryList(QDir::Files | QDir::Hidden)) {
        if (!exact.match(name).hasMatch())
            continue;
        const QString record = records.filePath(name);
        QFile in(record);
        if (!in.open(QIODevice::ReadOnly) || in.size() > kMaxRecordBytes)
            continue;
        const QByteArray project = in.read(kMaxRecordBytes);
        in.close();
        // A record is ours when its name is the one its content gives.
        if (project.isEmpty() || recordName(LocalPath::fromBytes(project)) != name)
            continue;
        SafeFileWriter::removeLeftovers(project.toStdString());
        QFile::remove(record);
        projects << LocalPath::fromBytes(project);
    }
    QDir().rmdir(records.path());
    return projects;
}
