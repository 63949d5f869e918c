#include "PointsInternal/SourceStamp.h"
#include "Common/FileReplace.h"
#include "Common/LocalPath.h"
#include "Common/RegularFile.h"
#include "fileio/WriteError.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <stdexcept>

namespace SourceStamp {

QByteArray of(const QString& sourcePath)
{
    // By the name's bytes (QFileInfo finds no file of a name in another encoding than
    // UTF-8, and every opening would take the cache for stale); the time in milliseconds, as
    // earlier stamps hold it.
    struct stat st {};
    if (::stat(LocalPath::toBytes(sourcePath).constData(), &st) != 0)
        return QByteArray();
    const qint64 modified = qint64(st.st_mtim.tv_sec) * 1000 + qint64(st.st_mtim.tv_nsec) / 1000000;
    return "size " + QByteArray::number(qint64(st.st_size)) + "\nmodified " + QByteArray::number(modified) + "\n";
}

void write(const QString& basePath, const QByteArray& stamp)
{
    const QString path = basePath + ".src";
    FileReplace::Output file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(stamp) != stamp.size() || !file.commit())
        throw WriteError("SourceStamp::write - " + path.toStdString() + ": cannot write: "
                             + file.errorString().toStdString(),
                         file.systemError());
}

bool matches(const QString& basePath, const QString& sourcePath)
{
    RegularFile file(basePath + ".src");
    if (!LocalPath::exists(file.fileName()))
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray stamp = file.read(kMaxBytes + 1);
    return !stamp.isEmpty() && stamp.size() <= kMaxBytes && stamp == of(sourcePath);
}

} // namespace SourceStamp
