#include "Common/RegularFile.h"

#include "Common/LocalPath.h"
#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>

#include <unistd.h>

RegularFile::RegularFile(const QString& path, qint64 maxBytes) : QFile(path), m_path(path), m_maxBytes(maxBytes) {}

QString RegularFile::fileName() const
{
    const QString named = QFile::fileName();
    return named.isEmpty() ? m_path : named;
}

bool RegularFile::open(OpenMode mode)
{
    m_sizeFound = 0;
    m_path = fileName();
    if (mode & (WriteOnly | Append | Truncate | NewOnly)) {
        m_status = InputFile::Status::Unreadable;
        setErrorString(QStringLiteral("opened for reading only"));
        return false;
    }
    InputFile file = InputFile::open(LocalPath::toBytes(m_path).toStdString(),
                                     std::uint64_t(std::max<qint64>(m_maxBytes, 0)));
    m_status = file.status();
    m_sizeFound = qint64(file.size());
    if (!file.isOpen()) {
        setErrorString(QString::fromLocal8Bit(file.problem().c_str()));
        return false;
    }
    const int fd = file.release();
    if (!QFile::open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        m_status = InputFile::Status::Unreadable;
        return false;
    }
    m_status = InputFile::Status::Open;
    unsetError();
    return true;
}

QString RegularFile::problemText() const
{
    if (m_status == InputFile::Status::NotAFile)
        return notARegularFileText(fileName());
    return QCoreApplication::translate("RegularFile", "Unable to open file: %1\n%2").arg(fileName(), errorString());
}

QString notARegularFileText(const QString& path)
{
    return QCoreApplication::translate("RegularFile",
                                       "Unable to open file: %1\nIt is not a regular file (a pipe, a device or a folder)")
        .arg(path);
}

bool isPresentButNotAFile(const QString& path)
{
    return LocalPath::exists(path) && !LocalPath::isFile(path);
}
