/*
 * Stores named histograms as a binary QDataStream: a count, then for each histogram its name, its
 * number of pairs and the pairs. Reading and writing must use the same stream version and field
 * types. Reading reports failure as an empty result, writing by throwing.
 */
#include "Histograms/Files/HistogramFile.h"
#include "Common/FileReplace.h"

#include <QDataStream>
#include <QFile>

#include <stdexcept>

Histograms HistogramFile::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QDataStream in(&file);
    in.setVersion(QDataStream::Qt_4_8);
    Histograms histograms;
    quint32 count = 0;
    in >> count;
    // A histogram takes at least 8 bytes (name length and pair count), a pair 12.
    if (quint64(count) * 8 > quint64(file.size()))
        return {};
    for (quint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QString name;
        quint32 entries = 0;
        in >> name >> entries;
        // Checked before the loop so that a damaged count cannot start a huge read. The 64-bit
        // product matters: 400 million pairs would need 4.8 billion bytes, which overflows 32
        // bits.
        if (quint64(entries) * 12 > quint64(file.bytesAvailable()))
            return {};
        Histogram values;
        for (quint32 j = 0; j < entries && in.status() == QDataStream::Ok; ++j) {
            double v = 0;
            qint32 c = 0;
            in >> v >> c;
            values.insert(v, c);
        }
        histograms.insert(name, values);
    }
    // A truncated file yields nothing rather than a partial set.
    if (in.status() != QDataStream::Ok)
        return {};
    return histograms;
}

void HistogramFile::write(const QString& path, const Histograms& histograms)
{
    FileReplace::Output file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw std::runtime_error(("HistogramFile::write - " + path + ": " + file.errorString()).toStdString());
    QDataStream out(&file);
    out.setVersion(QDataStream::Qt_4_8);
    out << quint32(histograms.size());
    // Goes from the last key to the first, stepping back before each use because constEnd() is no
    // element.
    for (auto it = histograms.constEnd(); it != histograms.constBegin();) {
        --it;
        out << it.key() << quint32(it.value().size());
        for (auto v = it.value().constEnd(); v != it.value().constBegin();) {
            --v;
            out << v.key() << qint32(v.value());
        }
    }
    if (out.status() != QDataStream::Ok || !file.commit())
        throw std::runtime_error(("HistogramFile::write - " + path + ": " + file.errorString()).toStdString());
}
