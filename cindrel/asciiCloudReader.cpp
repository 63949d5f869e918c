#include "cindrel/asciiCloudReader.h"
#include "Common/LogCategories.h"
#include "Common/TextColumnHeader.h"

#include <QDebug>

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

namespace {

constexpr qsizetype kReadChunk = 1 << 20;
constexpr int kScanBlock = 16384;

// The columns of a line of `count` numbers: x y z, then intensity, red, green, blue, class as
// far as the count goes (6: x y z red green blue); none for a count that is no point layout.
std::optional<TextPointLine::Columns> columnsFor(int count)
{
    switch (count) {
    case 3: return TextPointLine::Columns{0, 1, 2, -1, -1, -1, -1, -1};
    case 4: return TextPointLine::Columns{0, 1, 2, -1, -1, -1, 3, -1};
    case 6: return TextPointLine::Columns{0, 1, 2, 3, 4, 5, -1, -1};
    case 7: return TextPointLine::Columns{0, 1, 2, 4, 5, 6, 3, -1};
    case 8: return TextPointLine::Columns{0, 1, 2, 4, 5, 6, 3, 7};
    default: return std::nullopt;
    }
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
    m_lineNumber = 0;
    m_firstLineNames = false;
    m_rejected.clear();
    return true;
}

bool asciiCloudReader::rewind()
{
    if (!m_file.isOpen() || !m_file.seek(0))
        return false;
    m_pos = m_end = 0;
    m_atEnd = false;
    m_dropping = false;
    m_lineNumber = 0;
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
    TextPointLine::Tokens tokens;
    int count = 0;
    if (readLine(&b, &e))
        count = std::min(TextPointLine::tokenize(b, e, tokens), TextPointLine::kMaxColumns);
    const QStringList names = TextColumnHeader::namesOf(std::vector<std::string_view>(tokens.begin(), tokens.begin() + count));
    // A first line of names ("Red Green X Y Blue Z") is no point. The columns are read by
    // their position whatever it names: coordinates it names elsewhere refuse the file.
    const TextColumnHeader::Verdict verdict = TextColumnHeader::judge(
        names, {0, 1, 2}, QStringLiteral("by their position: x y z, then intensity, red, green, blue, class"));
    rewind();
    m_rejected.clear(); // the point pass counts the lines itself
    m_firstLineNames = !names.isEmpty();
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
            ++m_lineNumber;
            if (lineEnd > *begin && lineEnd[-1] == '\r')
                --lineEnd;
            *end = lineEnd;
            return true;
        }
        if (m_end - m_pos > TextPointLine::kMaxLineBytes) {
            // Drop the line up to its line end, counted once as a skipped line.
            m_pos = m_end;
            if (!m_dropping)
                m_rejected.add(++m_lineNumber, {TextPointLine::Rejection::TooLong});
            m_dropping = true;
            continue;
        }
        if (!fillBuffer()) {
            if (m_pos == m_end || m_dropping)
                return false;
            // The last line, without a line end.
            ++m_lineNumber;
            *begin = m_buffer.constData() + m_pos;
            *end = m_buffer.constData() + m_end;
            if (*end > *begin && (*end)[-1] == '\r')
                --*end;
            m_pos = m_end;
            return true;
        }
    }
}

TextPointLine::SRejected asciiCloudReader::parseLine(const char* begin, const char* end, CCPoint* point)
{
    using TextPointLine::Rejection;
    TextPointLine::Tokens tokens;
    const int count = TextPointLine::tokenize(begin, end, tokens);
    if (count == 0)
        return {Rejection::Empty};
    const std::optional<TextPointLine::Columns> columns = columnsFor(count);
    if (!columns)
        return {Rejection::Columns};
    TextPointLine::SValues v;
    const TextPointLine::SRejected rejected = TextPointLine::read(tokens, *columns, v);
    if (rejected.why != Rejection::None)
        return rejected;
    CCPoint p;
    p.X = v.x;
    p.Y = v.y;
    p.Z = v.z;
    // The intensity as the converter has always stored it (CCPoint::toField16); the class as
    // the line holds it (0 to 65535, as the line's reading checked).
    if ((*columns)[TextPointLine::FieldIntensity] >= 0)
        p.intens = CCPoint::toField16(v.intensity);
    p.R = v.red;
    p.G = v.green;
    p.B = v.blue;
    if ((*columns)[TextPointLine::FieldClass] >= 0)
        p.classification = v.cls;
    *point = p;
    return rejected;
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
        if (m_lineNumber == 1 && m_firstLineNames)
            continue; // column names, judged when the file was opened
        const TextPointLine::SRejected rejected = parseLine(b, e, &point);
        if (rejected.why == TextPointLine::Rejection::None)
            points.push_back(point);
        else
            m_rejected.add(m_lineNumber, rejected);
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
    m_rejected.clear();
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
