#include "Settings/UnsavedWorkRecord.h"

#include "Common/LocalPath.h"
#include "fileio/SafeFileWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr char kRecords[] = "/unsaved-work";
constexpr qint64 kMaxRecordBytes = 1024 * 1024; // far above what a viewer holds by name

// Whether the lock file `path` is held by a viewer that runs; a lock no one holds (or none
// at all) is a dead viewer's.
bool heldByLiveViewer(const QString& path)
{
    const int fd = ::open(LocalPath::toBytes(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

} // namespace

UnsavedWorkRecord::~UnsavedWorkRecord()
{
    if (m_record.isEmpty())
        return;
    QFile::remove(m_record);
    QFile::remove(m_record + QLatin1String(".lock"));
    ::close(m_lockFd);
}

UnsavedWorkRecord& UnsavedWorkRecord::ofThisViewer()
{
    static UnsavedWorkRecord record;
    return record;
}

QStringList UnsavedWorkRecord::begin(const QString& folder)
{
    QStringList cleared;
    if (folder.isEmpty() || !m_record.isEmpty())
        return cleared;
    const QDir records(folder + QLatin1String(kRecords));
    if (!QDir().mkpath(records.path()))
        return cleared;
    // A record is a viewer's "viewer-<digits>" with its lock "viewer-<digits>.lock" (alone
    // while the viewer held nothing).
    static const QRegularExpression ours(QStringLiteral("^(viewer-[0-9]{1,20})(\\.lock)?$"));
    QStringList seen;
    for (const QString& entry : records.entryList(QDir::Files)) {
        const QRegularExpressionMatch match = ours.match(entry);
        const QString name = match.captured(1);
        if (!match.hasMatch() || seen.contains(name))
            continue;
        seen << name;
        if (heldByLiveViewer(records.filePath(name + QLatin1String(".lock"))))
            continue;
        QFile in(records.filePath(name));
        if (in.open(QIODevice::ReadOnly) && in.size() <= kMaxRecordBytes)
            for (const QString& recorded : QString::fromLatin1(in.read(kMaxRecordBytes)).split(QLatin1Char('\n'))) {
                if (recorded.startsWith(QLatin1String("saving\t"))) {
                    const QByteArray file = QByteArray::fromPercentEncoding(recorded.mid(7).toLatin1());
                    SafeFileWriter::removeLeftovers(file.toStdString());
                    cleared << LocalPath::fromBytes(file);
                } else if (const QString said = sentenceOf(recorded); !said.isEmpty() && !m_lost.contains(said)) {
                    m_lost << said;
                }
            }
        in.close();
        QFile::remove(in.fileName());
        QFile::remove(in.fileName() + QLatin1String(".lock"));
    }
    // Named by process and a random part: a viewer started again with the same number finds
    // the earlier one's record before it makes its own.
    const QString record = records.filePath(QStringLiteral("viewer-%1%2")
                                                .arg(::getpid())
                                                .arg(QRandomGenerator::global()->bounded(100000, 999999)));
    const int fd = ::open(LocalPath::toBytes(record + QLatin1String(".lock")).constData(),
                          O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return cleared;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        QFile::remove(record + QLatin1String(".lock"));
        return cleared;
    }
    m_lockFd = fd;
    m_record = record;
    return cleared;
}

QStringList UnsavedWorkRecord::takeLost()
{
    return std::exchange(m_lost, QStringList());
}

namespace {

// A record's line: a kind and, for some, a name, percent-encoded so that a name holding a line
// break or a tab stays one name.
QString line(const char* kind, const QString& name = QString())
{
    return name.isNull() ? QString::fromLatin1(kind)
                         : QString::fromLatin1(kind) + QLatin1Char('\t')
            + QString::fromLatin1(LocalPath::toBytes(name).toPercentEncoding());
}

} // namespace

QStringList UnsavedWorkRecord::linesOf(const UnsavedWork& work)
{
    QStringList lines;
    for (const QString& file : work.changedMarkerFiles)
        lines << line("markers", file);
    if (work.ownMarkersChanged)
        lines << line("own-markers");
    for (const QString& renamed : work.renamedGroups)
        lines << line("group", renamed);
    if (work.sheetItemsChanged)
        lines << line("sheet");
    for (const QString& source : work.changedWmsSources)
        lines << line("wms", source);
    return lines;
}

QString UnsavedWorkRecord::sentenceOf(const QString& recorded)
{
    const QString kind = recorded.section(QLatin1Char('\t'), 0, 0);
    const QString name = LocalPath::fromBytes(QByteArray::fromPercentEncoding(recorded.section(QLatin1Char('\t'), 1).toLatin1()));
    const auto tr = [](const char* text) { return QCoreApplication::translate("UnsavedWorkRecord", text); };
    if (kind == QLatin1String("markers"))
        return tr("The marker changes of %1 were kept by no file or project when the viewer ended: they are lost, "
                  "and the file's markers are read as it holds them.")
            .arg(LocalPath::shown(name));
    if (kind == QLatin1String("own-markers"))
        return tr("Markers placed, renamed or deleted outside marker files were kept by no project when the viewer "
                  "ended: they are lost.");
    if (kind == QLatin1String("group"))
        return tr("The renaming of the marker group %1 was kept by no project when the viewer ended: it is lost.")
            .arg(name);
    if (kind == QLatin1String("sheet"))
        return tr("Items of the sheet drawn, moved or deleted were kept by no project when the viewer ended: they "
                  "are lost.");
    if (kind == QLatin1String("wms"))
        return tr("The WMS source %1, added or changed, was kept by no project when the viewer ended: it is lost.")
            .arg(name);
    return QString();
}

void UnsavedWorkRecord::hold(const UnsavedWork& work)
{
    m_work = linesOf(work);
    write();
}

void UnsavedWorkRecord::write()
{
    if (m_record.isEmpty())
        return;
    const QStringList lines = m_saving + m_work;
    if (lines == m_written)
        return;
    try {
        if (lines.isEmpty())
            QFile::remove(m_record);
        else
            SafeFileWriter::writeFile(LocalPath::toBytes(m_record).toStdString(),
                                      lines.join(QLatin1Char('\n')).toLatin1().toStdString());
        m_written = lines;
    } catch (const std::exception&) {
        // Not recorded: a kill now goes unsaid, as before the record existed; written again
        // at the next change.
    }
}

UnsavedWorkRecord::Saving::Saving(const QString& file) : m_line(line("saving", LocalPath::absolute(file)))
{
    UnsavedWorkRecord& record = ofThisViewer();
    record.m_saving << m_line;
    record.write();
}

UnsavedWorkRecord::Saving::~Saving()
{
    UnsavedWorkRecord& record = ofThisViewer();
    record.m_saving.removeOne(m_line);
    record.write();
}
