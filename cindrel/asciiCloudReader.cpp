#include "cindrel/asciiCloudReader.h"
#include "Common/LogCategories.h"
#include "Common/TextColumnHeader.h"

#include <QDebug>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>
#include <vector>

namespace {

constexpr qsizetype kReadChunk = 1 << 20;
// A longer "line" is no point line (a binary file, a line end missing for megabytes): it is
// dropped in pieces instead of growing the buffer without bound.
constexpr qsizetype kMaxLineLength = 1 << 16;
constexpr int kMaxNumbers = 8;
constexpr int kScanBlock = 16384;

constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

inline bool isSeparator(char c)
{
    return c == ' ' || c == '\t' || c == ',';
}

} // namespace

asciiCloudReader::asciiCloudReader(QObject* parent) : cloudReader(parent)
{
    formatList = {QStringLiteral("asc"), QStringLiteral("ascii"), QStringLiteral("xyz"),
                  QStringLiteral("txt")};
}

asciiCloudReader::~asciiCloudReader() = default;

bool asciiCloudReader::canOpen(const QString& fileName)
{
    const QString suffix = suffixOf(fileName);
    return std::any_of(formatList.cbegin(), formatList.cend(),
                       [&](const QString& f) { return suffix.contains(f); });
}

bool asciiCloudReader::formatRecognized(const QString& fileName)
{
    return formatList.contains(suffixOf(fileName));
}

bool asciiCloudReader::openStream(const QString& fileName)
{
    m_fileName = fileName;
    m_file.setFileName(fileName);
    if (!m_file.open(QIODevice::ReadOnly)) {
        if (m_file.status() == InputFile::Status::Missing) {
            qCDebug(lcConversion) << "file dosen't exists";
            m_errorText = QStringLiteral("%1: file does not exist").arg(fileName);
        } else {
            m_errorText = QStringLiteral("%1: cannot be opened: %2").arg(fileName, m_file.errorString());
        }
        return false;
    }
    m_buffer.resize(kReadChunk);
    m_pos = m_end = 0;
    m_atEnd = false;
    m_dropping = false;
    return true;
}

bool asciiCloudReader::rewind()
{
    if (!m_file.isOpen() || !m_file.seek(0))
        return false;
    m_pos = m_end = 0;
    m_atEnd = false;
    m_dropping = false;
    return true;
}

bool asciiCloudReader::openFile(const QString& fileName)
{
    if (!openStream(fileName))
        return false;
    getDeclimType();
    return checkHeaderLine();
}

bool asciiCloudReader::checkHeaderLine()
{
    m_warningText.clear();
    const char* b = nullptr;
    const char* e = nullptr;
    std::vector<std::string_view> tokens;
    if (readLine(&b, &e)) {
        for (const char* p = b; p < e;) {
            while (p < e && isSeparator(*p))
                ++p;
            const char* token = p;
            while (p < e && !isSeparator(*p))
                ++p;
            if (token < p)
                tokens.emplace_back(token, size_t(p - token));
        }
    }
    // A first line of names ("Red Green X Y Blue Z") is no point. The columns are read by
    // their position whatever it names: coordinates it names elsewhere refuse the file.
    const TextColumnHeader::Verdict verdict = TextColumnHeader::judge(
        TextColumnHeader::namesOf(tokens), {0, 1, 2},
        QStringLiteral("by their position: x y z, then intensity, red, green, blue, class"));
    rewind();
    m_skipped = 0; // the point pass counts the lines itself
    if (!verdict.refusal.isEmpty()) {
        m_errorText = verdict.refusal + QStringLiteral("; the file is not converted");
        closeFile();
        return false;
    }
    m_warningText = verdict.notice;
    return true;
}

void asciiCloudReader::closeFile()
{
    m_file.close();
    m_buffer.clear();
    m_pos = m_end = 0;
}

bool asciiCloudReader::fillBuffer()
{
    if (m_atEnd)
        return false;
    if (m_pos > 0) {
        std::memmove(m_buffer.data(), m_buffer.constData() + m_pos, size_t(m_end - m_pos));
        m_end -= m_pos;
        m_pos = 0;
    }
    if (m_buffer.size() - m_end < kReadChunk / 2)
        m_buffer.resize(m_end + kReadChunk);
    const qint64 got = m_file.read(m_buffer.data() + m_end, m_buffer.size() - m_end);
    if (got <= 0) {
        if (got < 0)
            m_errorText = QStringLiteral("%1: read error: %2").arg(m_fileName, m_file.errorString());
        m_atEnd = true;
        return false;
    }
    m_end += got;
    return true;
}

bool asciiCloudReader::readLine(const char** begin, const char** end)
{
    for (;;) {
        const char* data = m_buffer.constData();
        const void* nl = std::memchr(data + m_pos, '\n', size_t(m_end - m_pos));
        if (nl) {
            const char* lineEnd = static_cast<const char*>(nl);
            *begin = data + m_pos;
            m_pos = (lineEnd - data) + 1;
            if (m_dropping) {
                m_dropping = false; // the end of an over-long line, already counted
                continue;
            }
            if (lineEnd > *begin && lineEnd[-1] == '\r')
                --lineEnd;
            *end = lineEnd;
            return true;
        }
        if (m_end - m_pos >= kMaxLineLength) {
            // Drop the line up to its line end, counted once as a skipped line.
            m_pos = m_end;
            if (!m_dropping)
                ++m_skipped;
            m_dropping = true;
            continue;
        }
        if (!fillBuffer()) {
            if (m_pos == m_end || m_dropping)
                return false;
            // The last line, without a line end.
            *begin = m_buffer.constData() + m_pos;
            *end = m_buffer.constData() + m_end;
            if (*end > *begin && (*end)[-1] == '\r')
                --*end;
            m_pos = m_end;
            return true;
        }
    }
}

bool asciiCloudReader::parseLine(const char* begin, const char* end, CCPoint* point)
{
    double values[kMaxNumbers];
    int count = 0;
    const char* p = begin;
    for (;;) {
        while (p < end && isSeparator(*p))
            ++p;
        if (p == end)
            break;
        if (count == kMaxNumbers)
            return false;
        const char* token = p;
        // Plain decimals of up to 15 digits: the digits as an exact integer divided by an
        // exact power of ten, one correctly rounded division, so the same double as the
        // general conversion below, which takes everything else.
        const bool negative = *p == '-';
        if (*p == '-' || *p == '+')
            ++p;
        std::uint64_t mantissa = 0;
        int digits = 0;
        int decimals = 0;
        while (p < end && unsigned(*p - '0') < 10u) {
            mantissa = mantissa * 10 + unsigned(*p - '0');
            ++digits;
            ++p;
        }
        if (p < end && *p == '.') {
            ++p;
            while (p < end && unsigned(*p - '0') < 10u) {
                mantissa = mantissa * 10 + unsigned(*p - '0');
                ++digits;
                ++decimals;
                ++p;
            }
        }
        if (digits > 0 && digits <= 15 && (p == end || isSeparator(*p))) {
            const double v = double(mantissa) / kPow10[decimals];
            values[count++] = negative ? -v : v;
            continue;
        }
        const char* tokenEnd = p;
        while (tokenEnd < end && !isSeparator(*tokenEnd))
            ++tokenEnd;
        const char* first = (*token == '+') ? token + 1 : token;
        double v = 0.0;
        const auto [ptr, ec] = std::from_chars(first, tokenEnd, v);
        if (ec != std::errc() || ptr != tokenEnd || !std::isfinite(v))
            return false;
        values[count++] = v;
        p = tokenEnd;
    }
    if (!CCPoint::isPointLayout(count))
        return false;
    *point = CCPoint::fromNumbers(values, count);
    return true;
}

bool asciiCloudReader::blockRead(int blockSize, std::vector<CCPoint>& points)
{
    points.clear();
    if (!m_file.isOpen())
        return false;
    CCPoint point;
    const char* b = nullptr;
    const char* e = nullptr;
    while (int(points.size()) < blockSize) {
        if (!readLine(&b, &e))
            return false;
        if (parseLine(b, e, &point))
            points.push_back(point);
        else
            ++m_skipped;
    }
    return true;
}

asciiCloudReader::DeclimType asciiCloudReader::getDeclimType()
{
    declim = Error;
    if (!rewind())
        return declim;
    const char* b = nullptr;
    const char* e = nullptr;
    while (readLine(&b, &e)) {
        const char* limit = b + std::min<qsizetype>(e - b, 255);
        bool tab = false, blank = false, comma = false;
        for (const char* p = b; p < limit; ++p) {
            tab |= *p == '\t';
            blank |= *p == ' ';
            comma |= *p == ',';
        }
        if (!tab && !blank && !comma)
            continue;
        if (comma)
            declim = (tab || blank) ? Error : Coma;
        else
            declim = (tab && blank) ? Mixed : (tab ? Tab : Space);
        break;
    }
    m_skipped = 0;
    rewind();
    return declim;
}

bool asciiCloudReader::prepareMinMax()
{
    pointCount = 0;
    xMax = yMax = zMax = std::numeric_limits<double>::lowest();
    xMin = yMin = zMin = std::numeric_limits<double>::max();
    rMax = gMax = bMax = rMin = gMin = bMin = iMax = iMin = 0;
    std::vector<CCPoint> block;
    block.reserve(kScanBlock);
    bool more = true;
    while (more) {
        more = blockRead(kScanBlock, block);
        for (const CCPoint& p : block) {
            xMax = std::max(xMax, p.X);
            yMax = std::max(yMax, p.Y);
            zMax = std::max(zMax, p.Z);
            xMin = std::min(xMin, p.X);
            yMin = std::min(yMin, p.Y);
            zMin = std::min(zMin, p.Z);
        }
        takeColourExtremes(block);
        pointCount += qint64(block.size());
    }
    minMaxReady = true;
    return true;
}

bool asciiCloudReader::getMinMax(QVector<double>& values)
{
    if (!minMaxReady)
        prepareMinMax();
    fillMinMax(values);
    return true;
}

qint64 asciiCloudReader::getPointNumber()
{
    if (!minMaxReady)
        prepareMinMax();
    return pointCount;
}
