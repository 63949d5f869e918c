#include "cindrel/asciiWriteWorker.h"

#include "cindrel/cloudReader.h"

#include <QDebug>
#include <QSaveFile>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

constexpr int kBlockSize = 1000;
constexpr qsizetype kBufferSize = 1 << 20; // written out whenever it cannot take one more line

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,
                             1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16};

// printf's "%.12g" for the values of ordinary coordinates (plain decimal notation, 1e-4 to
// 1e12), without printf's cost; anything else, and the rare value whose twelfth digit lies
// within a hair of a rounding tie, goes through std::to_chars, which is "%.12g" exactly.
inline char* putDouble(char* p, char* end, double v)
{
    const double a = std::fabs(v);
    if (a >= 1e-4 && a < 1e12) {
        int e = 0; // the decimal exponent of a: 10^e <= a < 10^(e+1)
        if (a >= 1.0) {
            while (e < 11 && a >= kPow10[e + 1])
                ++e;
        } else {
            e = -1;
            while (a * kPow10[-e] < 1.0)
                --e;
        }
        const int decimals = 11 - e; // 0 .. 15
        const double scaled = a * kPow10[decimals];
        const double frac = scaled - std::floor(scaled);
        const double rounded = std::nearbyint(scaled);
        if (std::fabs(frac - 0.5) > 1e-3 && rounded < 1e12 && rounded >= 1e11) {
            char digits[12];
            auto n = static_cast<std::uint64_t>(rounded);
            for (int i = 11; i >= 0; --i) {
                digits[i] = char('0' + n % 10);
                n /= 10;
            }
            int last = 11; // the last significant digit: trailing zeros of a fraction go
            while (last > e && last > 0 && digits[last] == '0')
                --last;
            if (v < 0)
                *p++ = '-';
            if (e >= 0) {
                std::memcpy(p, digits, size_t(e + 1));
                p += e + 1;
                if (last > e) {
                    *p++ = '.';
                    std::memcpy(p, digits + e + 1, size_t(last - e));
                    p += last - e;
                }
            } else {
                *p++ = '0';
                *p++ = '.';
                for (int z = -1; z > e; --z)
                    *p++ = '0';
                std::memcpy(p, digits, size_t(last + 1));
                p += last + 1;
            }
            return p;
        }
    }
    return std::to_chars(p, end, v, std::chars_format::general, 12).ptr;
}

inline char* putInt(char* p, char* end, unsigned v)
{
    return std::to_chars(p, end, v).ptr;
}

} // namespace

asciiWriteWorker::asciiWriteWorker(QObject* parent) : writeWorker(parent) {}

char* asciiWriteWorker::formatLine(char* p, char* end, const CCPoint& point)
{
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
    return p;
}

bool asciiWriteWorker::flushBuffer(QSaveFile& out)
{
    const bool ok = out.write(m_buffer.data(), qint64(m_used)) == qint64(m_used);
    m_used = 0;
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
        for (const CCPoint& p : block) {
            if (m_buffer.size() - m_used < std::size_t(kMaxLineLength) && !flushBuffer(out))
                ok = false;
            m_used = std::size_t(formatLine(m_buffer.data() + m_used,
                                            m_buffer.data() + m_buffer.size(), p)
                                 - m_buffer.data());
        }
        *points += qint64(block.size());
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
    m_buffer.resize(std::size_t(kBufferSize));
    m_used = 0;
    if (outFileName.contains(QLatin1Char('*')))
        convertOnePerInput();
    else
        convertToOne();
    reportUnconverted();
}
