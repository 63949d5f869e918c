#include "PointsInternal/SourceStamp.h"
#include "Common/FileReplace.h"
#include "fileio/WriteError.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace SourceStamp {

QByteArray of(const QString& sourcePath)
{
    const QFileInfo info(sourcePath);
    if (!info.exists())
        return QByteArray();
    return "size " + QByteArray::number(info.size()) + "\nmodified "
           + QByteArray::number(info.lastModified().toMSecsSinceEpoch()) + "\n";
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
    QFile file(basePath + ".src");
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray stamp = file.read(kMaxBytes + 1);
    return !stamp.isEmpty() && stamp.size() <= kMaxBytes && stamp == of(sourcePath);
}

} // namespace SourceStamp
