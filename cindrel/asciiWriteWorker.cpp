#include "cindrel/asciiWriteWorker.h"

#include "Common/LocalPath.h"
#include "cindrel/PointFields.h"
#include "cindrel/cloudReader.h"

#include <QDebug>
#include "fileio/SafeFileWriter.h"
#include "Common/ErrorText.h"
#include "Common/LogCategories.h"

#include <QFile>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>

namespace {

constexpr int kBlockSize = 1000;
constexpr qsizetype kBufferSize = 1 << 20; // written out whenever it cannot take one more line

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,
                             1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16};

// printf's "%.12g" for the values of ordinary coordinates (plain decimal notation, 1e-4 to
// 1e12), without printf's cost; anything else, and the rare value whose twelfth digit lies
// within a hair of a rounding tie, goes through std::to_chars, which is "%.12g" exactly.
// `largestMove` becomes the distance from v to what is written when that is larger: a value of
// more digits than twelve (below 1e-4 and from 1e12 on, none is measured).
inline char* putDouble(char* p, char* end, double v, double& largestMove)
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
        // How far the twelfth digit lies from a whole one, as a half less how far from a tie.
        // Twelve digits of the value itself leave only the rounding of its scaling, some
        // ten-thousandths of the last digit at most; a thirteenth digit is a tenth or more.
        const double fromTie = std::fabs(frac - 0.5);
        if (fromTie < 0.5 - 1e-3)
            largestMove = std::max(largestMove, (0.5 - fromTie) / kPow10[decimals]);
        if (fromTie > 1e-3 && rounded < 1e12 && rounded >= 1e11) {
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

QStringList asciiWriteWorker::keptFields() const
{
    return {PointFields::intensity(), PointFields::colour()};
}

QString asciiWriteWorker::outputHolds() const
{
    return QStringLiteral("a text output holds x, y, z, intensity and colour");
}

char* asciiWriteWorker::formatLine(char* p, char* end, const CCPoint& point, double largestMove[3])
{
    p = putDouble(p, end, point.X, largestMove[0]);
    *p++ = ' ';
    p = putDouble(p, end, point.Y, largestMove[1]);
    *p++ = ' ';
    p = putDouble(p, end, point.Z, largestMove[2]);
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

void asciiWriteWorker::flushBuffer(SafeFileWriter& out)
{
    out.write(m_buffer.data(), m_used);
    m_used = 0;
}

bool asciiWriteWorker::writeInput(cloudReader* reader, const QString& input, SafeFileWriter& out,
                                  qint64* points)
{
    std::vector<CCPoint> block;
    block.reserve(kBlockSize);
    bool more = true;
    try {
        while (more) {
            more = reader->blockRead(kBlockSize, block);
            filterAndConvert(block);
            for (const CCPoint& p : block) {
                if (m_buffer.size() - m_used < std::size_t(kMaxLineLength))
                    flushBuffer(out);
                m_used = std::size_t(formatLine(m_buffer.data() + m_used,
                                                m_buffer.data() + m_buffer.size(), p, m_largestMove)
                                     - m_buffer.data());
            }
            *points += qint64(block.size());
        }
    } catch (...) {
        finishReader(reader, input);
        throw;
    }
    const bool readOk = reader->errorText().isEmpty();
    double step[3];
    if (reader->coordinateSteps(step))
        for (int a = 0; a < 3; ++a)
            m_inputStep[a] = m_inputStep[a] > 0.0 ? std::min(m_inputStep[a], step[a]) : step[a];
    finishReader(reader, input);
    return readOk;
}

void asciiWriteWorker::writeOutput(const QString& name, const QStringList& inputs)
{
    std::unique_ptr<SafeFileWriter> out;
    try {
        out = std::make_unique<SafeFileWriter>(LocalPath::toBytes(name).toStdString());
    } catch (const std::exception& e) {
        qCDebug(lcConversion) << "can't open to write";
        reportError(name, QStringLiteral("can't open to write: %1").arg(userErrorText(e, name)));
        return;
    }
    m_used = 0;
    beginOutput();
    std::fill(std::begin(m_largestMove), std::end(m_largestMove), 0.0);
    std::fill(std::begin(m_inputStep), std::end(m_inputStep), 0.0);
    qint64 points = 0;
    bool allRead = true;
    try {
        for (const QString& input : inputs) {
            cloudReader* reader = openReader(input);
            if (!reader || !writeInput(reader, input, *out, &points))
                allRead = false;
        }
        if (!keepOutput(name, points, allRead))
            return; // the temporary goes with the writer
        flushBuffer(*out);
        out->commit();
    } catch (const std::exception& e) {
        reportError(name, QStringLiteral("cannot be written: %1").arg(userErrorText(e, name)));
        return;
    }
    QStringList moved;
    for (int a = 0; a < 3; ++a)
        if (moveIsSaid(m_largestMove[a], m_inputStep[a]))
            moved << QStringLiteral("%1 by up to %2").arg(QLatin1Char("xyz"[a])).arg(m_largestMove[a], 0, 'g', 2);
    if (!moved.isEmpty())
        noteChange(QStringLiteral("the inputs hold coordinates of more digits than the twelve significant digits "
                                  "a text output writes: they are written moved, %1")
                       .arg(moved.join(QStringLiteral(", "))));
    reportOutputDone(points, name, inputs);
}

void asciiWriteWorker::convert(QString fName, QStringList fileList, QList<int> classes)
{
    prepare(fName, fileList, classes);
    m_buffer.resize(std::size_t(kBufferSize));
    m_used = 0;
    if (outFileName.contains(QLatin1Char('*'))) {
        for (const QString& input : inFilesList)
            writeOutput(getOutFileName(input, outFileName), {input});
    } else {
        writeOutput(outFileName, inFilesList);
    }
}
