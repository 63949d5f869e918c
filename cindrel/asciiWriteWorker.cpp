#include "cindrel/asciiWriteWorker.h"

#include "cindrel/cloudReader.h"

#include <QDebug>
#include <QSaveFile>

#include <charconv>

namespace {

constexpr int kBlockSize = 1000;
constexpr qsizetype kFlushSize = 1 << 20;
constexpr int kMaxLineLength = 3 * 32 + 4 * 8; // three %.12g numbers and four integers, blanks

inline char* putDouble(char* p, char* end, double v)
{
    // std::to_chars in general form with a precision is printf's "%.12g".
    return std::to_chars(p, end, v, std::chars_format::general, 12).ptr;
}

inline char* putInt(char* p, char* end, unsigned v)
{
    return std::to_chars(p, end, v).ptr;
}

} // namespace

asciiWriteWorker::asciiWriteWorker(QObject* parent) : writeWorker(parent) {}

void asciiWriteWorker::appendLine(QByteArray& out, const CCPoint& point)
{
    const qsizetype start = out.size();
    out.resize(start + kMaxLineLength);
    char* p = out.data() + start;
    char* end = out.data() + out.size();
    p = putDouble(p, end, point.X);
    *p++ = ' ';
    p = putDouble(p, end, point.Y);
    *p++ = ' ';
    p = putDouble(p, end, point.Z);
    *p++ = ' ';
    p = putInt(p, end, point.intens);
    *p++ = ' ';
    p = putInt(p, end, point.R);
    *p++ = ' ';
    p = putInt(p, end, point.G);
    *p++ = ' ';
    p = putInt(p, end, point.B);
    *p++ = ' ';
    *p++ = '\n';
    out.resize(p - out.data());
}

bool asciiWriteWorker::flushBuffer(QSaveFile& out)
{
    const bool ok = out.write(m_buffer) == m_buffer.size();
    m_buffer.resize(0); // keeps the capacity
    return ok;
}

bool asciiWriteWorker::writeInput(cloudReader* reader, const QString& input, QSaveFile& out,
                                  qint64* points)
{
    std::vector<CCPoint> block;
    block.reserve(kBlockSize);
    bool more = true;
    bool ok = true;
    while (more && ok) {
        more = reader->blockRead(kBlockSize, block);
        filterAndConvert(block);
        for (const CCPoint& p : block)
            appendLine(m_buffer, p);
        *points += qint64(block.size());
        if (m_buffer.size() >= kFlushSize)
            ok = flushBuffer(out);
    }
    finishReader(reader, input);
    return ok;
}

void asciiWriteWorker::convertToOne()
{
    QSaveFile out(outFileName);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        reportError(outFileName, QStringLiteral("can't opent to write"));
        return;
    }
    qint64 points = 0;
    for (const QString& input : inFilesList) {
        cloudReader* reader = openReader(input);
        if (reader && !writeInput(reader, input, out, &points))
            break;
    }
    if (!flushBuffer(out) || !out.commit()) {
        reportError(outFileName, QStringLiteral("cannot be written: %1").arg(out.errorString()));
        out.cancelWriting();
        return;
    }
    reportOutputDone(points);
}

void asciiWriteWorker::convertOnePerInput()
{
    for (const QString& input : inFilesList) {
        const QString name = getOutFileName(input, outFileName);
        // No output is made for an input that cannot be read: an empty file would look
        // like a converted empty cloud.
        cloudReader* reader = openReader(input);
        if (!reader)
            continue;
        QSaveFile out(name);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            qDebug() << "can't open to write";
            reportError(name, QStringLiteral("can't open file to write"));
            finishReader(reader, input);
            return;
        }
        qint64 points = 0;
        const bool ok = writeInput(reader, input, out, &points);
        if (!ok || !flushBuffer(out) || !out.commit()) {
            reportError(name, QStringLiteral("cannot be written: %1").arg(out.errorString()));
            out.cancelWriting();
            return;
        }
        reportOutputDone(points);
    }
}

void asciiWriteWorker::convert(QString fName, QStringList fileList, QList<int> classes)
{
    prepare(fName, fileList, classes);
    m_buffer.reserve(kFlushSize + kMaxLineLength * kBlockSize);
    if (outFileName.contains(QLatin1Char('*')))
        convertOnePerInput();
    else
        convertToOne();
    reportUnconverted();
}
