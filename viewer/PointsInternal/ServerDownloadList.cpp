#include "PointsInternal/ServerDownloadList.h"
#include "Common/FileReplace.h"
#include "Common/RegularFile.h"

#include <QDataStream>
#include <QFile>

#include <stdexcept>

namespace {

[[noreturn]] void fail(const char* method, const QString& path, const QString& what)
{
    throw std::runtime_error(std::string("ServerDownloadList::") + method + " - " + path.toStdString() + ": "
                             + what.toStdString());
}

} // namespace

namespace ServerDownloadList {

bool isSafeName(const QString& name)
{
    if (name.isEmpty() || name == "." || name == "..")
        return false;
    if (name.contains('/') || name.contains('\\') || name.contains(':'))
        return false;
    for (const QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    return true;
}

QString listPath(const QString& downloadDir, const QString& name)
{
    if (!isSafeName(name))
        fail("listPath", downloadDir, "the download name \"" + name + "\" is not a plain file name");
    QString dir = downloadDir;
    if (!dir.endsWith('/'))
        dir += '/';
    return dir + name + ".prehdr";
}

void write(const QString& path, const QStringList& entries)
{
    FileReplace::Output file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail("write", path, "cannot be created: " + file.errorString());
    QDataStream out(&file);
    out.setVersion(QDataStream::Qt_4_8);
    out << entries;
    if (out.status() != QDataStream::Ok || !file.commit())
        fail("write", path, "cannot be written: " + file.errorString());
}

QStringList read(const QString& path)
{
    RegularFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail("read", path, "cannot be opened: " + file.errorString());
    // Read by hand rather than with operator>>, so that a count or length the file claims
    // is checked against the bytes it really holds before anything is sized from it.
    const QByteArray bytes = file.readAll();
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_4_8);
    quint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok)
        fail("read", path, QString("%1 bytes, too short for the entry count").arg(bytes.size()));
    if (quint64(count) * 4 > quint64(bytes.size() - 4))
        fail("read", path, QString("claims %1 entries in %2 bytes").arg(count).arg(bytes.size()));
    QStringList entries;
    for (quint32 i = 0; i < count; ++i) {
        quint32 length = 0;
        in >> length;
        if (in.status() != QDataStream::Ok)
            fail("read", path, QString("entry %1 of %2 is cut short").arg(i + 1).arg(count));
        if (length == 0xFFFFFFFFu) {
            entries << QString();
            continue;
        }
        const qint64 left = bytes.size() - in.device()->pos();
        if (length % 2 != 0 || qint64(length) > left)
            fail("read", path, QString("entry %1 claims %2 bytes, %3 left").arg(i + 1).arg(length).arg(left));
        QString text(qsizetype(length / 2), Qt::Uninitialized);
        for (qsizetype k = 0; k < text.size(); ++k) {
            quint16 unit = 0;
            in >> unit;
            text[k] = QChar(unit);
        }
        entries << text;
    }
    return entries;
}

} // namespace ServerDownloadList
