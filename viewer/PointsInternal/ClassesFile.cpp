#include "PointsInternal/ClassesFile.h"
#include "Common/FileReplace.h"
#include "Common/LogCategories.h"
#include "Common/RegularFile.h"

#include <QDataStream>
#include <QDebug>

#include <algorithm>

ClassesFile::ClassesFile(QString name)
    : fileName(std::move(name))
{
    read();
}

bool ClassesFile::setClasses(QSet<quint16> newClasses, QString* problem, int* systemError)
{
    // The set follows the file: a list that could not be written names no class the file lacks.
    std::swap(classes, newClasses);
    if (write(problem, systemError))
        return true;
    classes = std::move(newClasses);
    return false;
}

QByteArray ClassesFile::encode(const QVector<int>& codes)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_4_8);
    out << codes;
    return bytes;
}

std::optional<QVector<int>> ClassesFile::decode(const QByteArray& bytes)
{
    // Read by hand rather than with operator>>, which would reserve room for whatever
    // count a broken file claims before finding that the bytes are not there.
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_4_8);
    quint32 count = 0;
    in >> count;
    if (in.status() != QDataStream::Ok || qint64(count) * 4 > bytes.size() - 4)
        return std::nullopt;
    QVector<int> codes(qsizetype(count), 0);
    for (int& code : codes)
        in >> code;
    if (in.status() != QDataStream::Ok)
        return std::nullopt;
    return codes;
}

bool ClassesFile::writeCodes(const QString& path, const QVector<int>& codes, QString* problem, int* systemError)
{
    FileReplace::Output file(path);
    const auto failed = [&] {
        if (problem)
            *problem = file.errorString();
        if (systemError)
            *systemError = file.systemError();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly)) {
        qCDebug(lcCache) << "Could not open " << path;
        return failed();
    }
    const QByteArray bytes = encode(codes);
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        qWarning() << "ClassesFile::writeCodes -" << path << ":" << file.errorString();
        return failed();
    }
    return true;
}

bool ClassesFile::read()
{
    // A cloud with no cache yet (one missing when its project opened) has no list to name:
    // opened the one way, as every file we read, such a name is a missing file, not Qt's
    // complaint on the terminal.
    RegularFile file(fileName, kMaxFileBytes);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const std::optional<QVector<int>> codes = decode(file.readAll());
    if (!codes) {
        qWarning() << "ClassesFile::read -" << fileName << ": the class list is broken";
        return false;
    }
    classes.clear();
    // A code is 16 bits unsigned. Lists written by earlier builds after an edit hold the codes
    // from 32768 up as negative numbers (their 16 bits read signed): the same codes.
    for (int code : *codes)
        if (code >= -0x8000 && code <= 0xFFFF)
            classes.insert(quint16(code));
    return true;
}

bool ClassesFile::write(QString* problem, int* systemError)
{
    QVector<int> codes;
    for (const quint16 c : std::as_const(classes))
        codes.append(c);
    std::sort(codes.begin(), codes.end());
    return writeCodes(fileName, codes, problem, systemError);
}
