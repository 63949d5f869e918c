#include "pointread/TextPointFile.h"

#include "Common/LocalPath.h"
#include "pointread/TextColumnHeader.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("TextPointFile", text);
}

constexpr qsizetype kReadChunk = 1 << 20;

static_assert(int(ReadChanges::Class) == int(TextPointLine::FieldClass)
                  && int(ReadChanges::Intensity) == int(TextPointLine::FieldIntensity)
                  && int(ReadChanges::Red) == int(TextPointLine::FieldRed),
              "a line's fields are counted by their own index");

// "4", "4 to 5", "4, 6 to 8, 9 and further": the 1-based columns, runs joined.
QString columnList(const std::vector<int>& columns, bool andFurther)
{
    QStringList parts;
    for (std::size_t i = 0; i < columns.size();) {
        std::size_t j = i;
        while (j + 1 < columns.size() && columns[j + 1] == columns[j] + 1)
            ++j;
        const bool last = j + 1 == columns.size();
        if (last && andFurther)
            parts << tr("%1 and further").arg(columns[i] + 1);
        else if (j == i)
            parts << QString::number(columns[i] + 1);
        else
            parts << tr("%1 to %2").arg(columns[i] + 1).arg(columns[j] + 1);
        i = j + 1;
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace

TextPointFile::TextPointFile(const QString& path) : m_file(path), m_path(path)
{
}

TextPointFile::Opened TextPointFile::open()
{
    m_errorText.clear();
    m_headerNotice.clear();
    m_missingLetter = 0;
    if (!m_file.open(QIODevice::ReadOnly)) {
        m_errorText = m_file.problemText();
        return Opened::CannotOpen;
    }
    m_size = m_file.size();
    m_buffer.resize(kReadChunk + 1);

    // The layout file beside the cloud is an outside file too: a pipe in its place is named,
    // never waited on, and the cloud is not read by a layout it does not give.
    const QString fmtPath = m_path + QStringLiteral(".fmt");
    const QString fmtName = QFileInfo(fmtPath).fileName();
    RegularFile fmt(fmtPath);
    m_hasLayoutFile = LocalPath::exists(fmtPath); // by its bytes, as the cloud beside it
    if (m_hasLayoutFile) {
        if (!fmt.open(QIODevice::ReadOnly | QIODevice::Text)) {
            m_errorText = fmt.problemText();
            return Opened::LayoutFile;
        }
        QString letters = QString::fromUtf8(fmt.readLine(TextPointLine::kMaxLineBytes + 1)).trimmed();
        // A byte-order mark, as some editors save the file, is no placeholder column.
        if (letters.startsWith(QChar(0xFEFF)))
            letters = letters.mid(1).trimmed();
        if (letters.isEmpty())
            letters = QStringLiteral("XYZ");
        if (!TextPointLine::layoutForLetters(letters, m_layout, &m_missingLetter)) {
            m_errorText = tr("its layout %1 in %2 has no %3 column among its first 8")
                              .arg(letters, fmtName, QString(QLatin1Char(m_missingLetter)));
            return Opened::LayoutFile;
        }
        m_howRead = tr("by the layout %1 of %2").arg(letters, fmtName);
    }

    // The head of the file: a .pts count line or a line of names, lines of fewer than 3 values
    // (a count, a title), then the first point line, where every pass starts.
    seekTo(0);
    m_lineNumber = 0;
    m_start = 0;
    m_startLine = 0;
    m_startSkipsLineFeed = false;
    m_headRejected.clear();
    m_headChanges.clear();
    const bool pts = QFileInfo(m_path).suffix().compare(QLatin1String("pts"), Qt::CaseInsensitive) == 0;
    SLine line;
    QStringList names;
    bool first = true;
    int firstColumns = 0;
    qint64 shortLines = 0; // lines of fewer than 3 values: no line of 3 or more follows them
    qint64 headings = 0;   // lines of 3 values or more that hold no point
    const auto startAfter = [&] {
        m_start = position();
        m_startLine = m_lineNumber;
        m_startSkipsLineFeed = m_skipLineFeed;
    };
    for (;;) {
        if (!nextLine(line))
            break;
        if (line.count == 0 && !line.tooLong)
            continue;
        if (line.tooLong) {
            first = false;
            m_headRejected.add(m_lineNumber, {TextPointLine::Rejection::TooLong});
            startAfter();
            continue;
        }
        if (first && pts && TextPointLine::isCountLine(line.tokens, line.count)) {
            first = false;
            startAfter();
            continue;
        }
        if (line.count < 3) {
            first = false;
            ++shortLines;
            m_headChanges.passOver(m_lineNumber, textOf(line));
            startAfter();
            continue;
        }
        if (first) {
            first = false;
            names = TextColumnHeader::namesOf(std::vector<std::string_view>(
                line.tokens.begin(), line.tokens.begin() + std::min(line.count, TextPointLine::kMaxColumns)));
            if (!names.isEmpty()) {
                startAfter();
                continue;
            }
        }
        // A heading of 3 fields or more that holds no point ("2024-05-01 10:00:13 station 1"):
        // passed over like a title, and the layout is taken from the first line that is a point.
        TextPointLine::SLayout lineLayout = m_layout;
        if (m_hasLayoutFile || TextPointLine::layoutForCount(line.count, lineLayout)) {
            if (TextPointLine::holdsNoPoint(line.tokens, line.count, lineLayout)) {
                ++headings;
                m_headChanges.passOver(m_lineNumber, textOf(line));
                startAfter();
                continue;
            }
        }
        firstColumns = line.count;
        break;
    }
    if (firstColumns == 0 && shortLines > 0 && headings == 0) {
        m_errorText = tr("no line holds 3 values (x, y and z); %1 line(s) hold fewer").arg(shortLines);
        return Opened::TooFewColumns;
    }
    if (!m_hasLayoutFile) {
        if (firstColumns == 0) {
            m_errorText = tr("no line holds a point");
            return Opened::NoPointLine;
        }
        TextPointLine::layoutForCount(firstColumns, m_layout);
        m_howRead = tr("by each line's count of columns (x y z, then intensity, red, green, blue, class; 5 "
                       "columns: x y z; 6: x y z, red, green, blue)");
    }
    setUpCounts();
    // The columns are read by the layout whatever the names say: names that put X, Y or Z
    // elsewhere would give wrong coordinates.
    const TextColumnHeader::Verdict verdict = TextColumnHeader::judge(
        names, {m_layout.columns[TextPointLine::FieldX], m_layout.columns[TextPointLine::FieldY],
                m_layout.columns[TextPointLine::FieldZ]},
        m_howRead);
    if (!verdict.refusal.isEmpty()) {
        m_errorText = verdict.refusal;
        return Opened::Refused;
    }
    m_headerNotice = verdict.notice;
    decideColourFractions();
    rewind();
    return Opened::Points;
}

void TextPointFile::decideColourFractions()
{
    // From the first point lines holding colours, past those all zero (black or no colour, the
    // same in either reading): fractions when some value of 0 to 1 is written with a decimal
    // point ("1.0", "0.249") and values beyond 1 are at most 1 in 10 of those not zero, each
    // such value out of range and said by the pass; otherwise whole values. Values all 0 or 1
    // written without a decimal point could be either: read as whole values, and said.
    constexpr int kLines = 8192;            // lines with a colour not zero looked at
    constexpr qint64 kMostLines = 1 << 20;  // lines looked through for them
    rewind();
    qint64 decimals = 0, beyond = 0, notZero = 0;
    int looked = 0;
    SLine line;
    for (qint64 lines = 0; looked < kLines && lines < kMostLines && nextLine(line); ++lines) {
        if (line.tooLong || line.count == 0)
            continue;
        const TextPointLine::SLayout* layout = byCount(line.count).layout;
        if (!layout || !layout->has(TextPointLine::FieldRed))
            continue;
        bool anyNotZero = false;
        for (int f = TextPointLine::FieldRed; f <= TextPointLine::FieldBlue; ++f) {
            const std::string_view token = line.tokens[std::size_t(layout->columns[std::size_t(f)])];
            double value = 0.0;
            if (!TextPointLine::toNumber(token, value) || value == 0.0)
                continue; // a value that is none is judged by the pass
            anyNotZero = true;
            ++notZero;
            if (value > 1.0)
                ++beyond;
            else if (value > 0.0 && token.find_first_of(".eE") != std::string_view::npos)
                ++decimals;
        }
        looked += anyNotZero ? 1 : 0;
    }
    if (decimals == 0 || beyond * 10 > notZero) {
        if (notZero > 0 && beyond == 0 && decimals == 0)
            m_headChanges.readZeroOneColoursAsWhole();
        return;
    }
    m_layout.colourFractions = true;
    for (TextPointLine::SLayout& layout : m_countLayouts)
        layout.colourFractions = true;
    m_headChanges.readColoursAsFractions();
}

void TextPointFile::close()
{
    m_file.close();
    m_buffer.clear();
    m_pos = m_end = 0;
}

bool TextPointFile::seekTo(qint64 offset)
{
    m_bufferOffset = offset;
    m_pos = m_end = 0;
    m_atEnd = false;
    m_skipLineFeed = false;
    return m_file.isOpen() && m_file.seek(offset);
}

bool TextPointFile::seekToStart()
{
    const bool sought = seekTo(m_start);
    // The line before ended with a carriage return: a line feed at the start is its end too.
    m_skipLineFeed = m_startSkipsLineFeed;
    return sought;
}

bool TextPointFile::rewind()
{
    m_rejected = m_headRejected;
    m_changes = m_headChanges;
    m_readError.clear();
    m_unread = 0;
    m_unreadLine = 0;
    m_finestDecimals.fill(0);
    m_lineNumber = m_startLine;
    return seekToStart();
}

bool TextPointFile::fill()
{
    if (m_atEnd)
        return false;
    if (m_pos > 0) {
        std::memmove(m_buffer.data(), m_buffer.constData() + m_pos, std::size_t(m_end - m_pos));
        m_end -= m_pos;
        m_bufferOffset += m_pos;
        m_pos = 0;
    }
    if (m_buffer.size() - m_end < kReadChunk / 2)
        m_buffer.resize(m_end + kReadChunk);
    qint64 room = m_buffer.size() - m_end;
    if (m_readLimit >= 0)
        room = std::min(room, std::max<qint64>(0, m_readLimit - (m_bufferOffset + m_end)));
    const qint64 got = room > 0 ? m_file.read(m_buffer.data() + m_end, room) : 0;
    if (got <= 0) {
        if (got < 0)
            m_readError = tr("read error: %1").arg(m_file.errorString());
        m_atEnd = true;
        return false;
    }
    m_end += got;
    return true;
}

void TextPointFile::dropRestOfLine()
{
    for (;;) {
        const char* data = m_buffer.constData();
        for (qsizetype i = m_pos; i < m_end; ++i) {
            if (data[i] == '\n' || data[i] == '\r') {
                m_pos = i + 1;
                m_skipLineFeed = data[i] == '\r';
                return;
            }
        }
        m_pos = m_end;
        if (!fill())
            return;
    }
}

bool TextPointFile::nextLine(SLine& line)
{
    if (m_skipLineFeed) {
        if (m_pos == m_end)
            fill();
        if (m_pos < m_end && m_buffer.constData()[m_pos] == '\n')
            ++m_pos;
        m_skipLineFeed = false;
    }
    for (;;) {
        if (m_pos == m_end && !fill())
            return false;
        const char* data = m_buffer.constData();
        const char* begin = data + m_pos;
        const char* bufferEnd = data + m_end;
        line.start = m_bufferOffset + m_pos;
        const char* lineEnd = TextPointLine::split(begin, bufferEnd, line.tokens, line.count);
        if (lineEnd == bufferEnd && !m_atEnd) {
            // The line may go on past what is read: read more, unless it is too long already.
            if (bufferEnd - begin > TextPointLine::kMaxLineBytes) {
                ++m_lineNumber;
                line.tooLong = true;
                line.bytes = bufferEnd - begin;
                m_pos = m_end;
                dropRestOfLine();
                return true;
            }
            if (fill() || m_pos < m_end)
                continue;
            return false;
        }
        ++m_lineNumber;
        line.bytes = lineEnd - begin + 1;
        line.tooLong = lineEnd - begin > TextPointLine::kMaxLineBytes;
        m_pos = lineEnd - data;
        if (m_pos < m_end) {
            m_skipLineFeed = *lineEnd == '\r';
            ++m_pos;
        }
        return true;
    }
}

std::string_view TextPointFile::textOf(const SLine& line) const
{
    // The line's bytes are in the buffer until the next line is read, unless it was too long.
    const qint64 at = line.start - m_bufferOffset;
    if (line.tooLong || at < 0 || at > m_end)
        return {};
    const qint64 length = std::clamp<qint64>(line.bytes - 1, 0, m_end - at);
    std::string_view text(m_buffer.constData() + at, std::size_t(length));
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

void TextPointFile::setUpCounts()
{
    const auto unreadFor = [](const TextPointLine::SLayout& layout, int count) {
        quint16 unread = count > TextPointLine::kMaxColumns ? quint16(1u << TextPointLine::kMaxColumns) : 0;
        for (int c = 0; c < std::min(count, TextPointLine::kMaxColumns); ++c)
            if (c >= layout.needed || layout.letters.at(c) == QLatin1Char('.'))
                unread |= quint16(1u << c);
        return unread;
    };
    for (int count = 0; count < kCounts; ++count) {
        SByCount& entry = m_byCount[std::size_t(count)];
        entry = SByCount();
        const TextPointLine::SLayout* layout = nullptr;
        if (m_hasLayoutFile) {
            if (count >= m_layout.needed)
                layout = &m_layout;
        } else if (TextPointLine::layoutForCount(count, m_countLayouts[std::size_t(count)])) {
            layout = &m_countLayouts[std::size_t(count)];
        }
        if (layout) {
            entry.layout = layout;
            entry.unread = unreadFor(*layout, count);
        }
    }
}

bool TextPointFile::next(TextPointLine::SValues& values)
{
    using TextPointLine::Rejection;
    SLine& line = m_line;
    while (nextLine(line)) {
        if (line.tooLong) {
            m_rejected.add(m_lineNumber, {Rejection::TooLong});
            continue;
        }
        if (line.count == 0)
            continue;
        const SByCount& how = byCount(line.count);
        // A line that holds no point (a comment, a title, a count, a trailing word) costs none.
        const TextPointLine::SLayout& read = how.layout ? *how.layout : m_layout;
        if (!how.layout) {
            if (TextPointLine::holdsNoPoint(line.tokens, line.count, read))
                m_changes.passOverAmongPoints(m_lineNumber, textOf(line));
            else
                m_rejected.add(m_lineNumber, {Rejection::Columns});
            continue;
        }
        TextPointLine::SValues v;
        const TextPointLine::SRejected rejected = TextPointLine::read(line.tokens, line.count, *how.layout, v);
        if (rejected.why != Rejection::None) {
            if (TextPointLine::holdsNoPoint(line.tokens, line.count, read))
                m_changes.passOverAmongPoints(m_lineNumber, textOf(line));
            else
                m_rejected.add(m_lineNumber, rejected);
            continue;
        }
        if ((rejected.clamped | rejected.rounded | rejected.notFraction) != 0) [[unlikely]] {
            for (int f = TextPointLine::FieldRed; f < TextPointLine::kFields; ++f) {
                const unsigned bit = 1u << f;
                if (((rejected.clamped | rejected.rounded | rejected.notFraction) & bit) == 0)
                    continue;
                const std::string_view token = line.tokens[std::size_t(how.layout->columns[std::size_t(f)])];
                const double held = f == TextPointLine::FieldRed     ? v.red
                                    : f == TextPointLine::FieldGreen ? v.green
                                    : f == TextPointLine::FieldBlue  ? v.blue
                                                                     : v.cls;
                if (rejected.clamped & bit)
                    m_changes.clamp(ReadChanges::Field(f), m_lineNumber, token, held);
                else if (rejected.rounded & bit)
                    m_changes.roundFraction(ReadChanges::Field(f), m_lineNumber, token, held);
                else
                    m_changes.notFraction(ReadChanges::Field(f), m_lineNumber, token, held);
            }
        }
        if ((how.unread & ~m_unread) != 0) {
            m_unread |= how.unread;
            if (m_unreadLine == 0)
                m_unreadLine = m_lineNumber;
        }
        values = v;
        for (int a = 0; a < 3; ++a)
            m_finestDecimals[std::size_t(a)] = std::max(m_finestDecimals[std::size_t(a)], v.decimals[a]);
        m_pointLayout = how.layout;
        return true;
    }
    return false;
}

QString TextPointFile::unreadColumnsText() const
{
    if (m_unread == 0)
        return {};
    std::vector<int> unread;
    for (int c = 0; c <= TextPointLine::kMaxColumns; ++c)
        if (m_unread & (1u << c))
            unread.push_back(c);
    return tr("column(s) %1 of its lines not read: they are read %2 (the first line holding more, line %3)")
        .arg(columnList(unread, (m_unread & (1u << TextPointLine::kMaxColumns)) != 0), m_howRead)
        .arg(m_unreadLine);
}

bool TextPointFile::sampleAfter(qint64 offset, TextPointLine::SValues& values, bool& isPoint, qint64& bytes)
{
    // From the byte before: a line that starts at `offset` is whole, and is the sample (the first
    // point line is sampled too, the only one of a one-line cloud).
    SLine line;
    if (offset <= 0) {
        if (!seekToStart() || !nextLine(line))
            return false;
    } else if (!seekTo(m_start + offset - 1) || !nextLine(line) || !nextLine(line)) {
        return false;
    }
    bytes = line.bytes;
    const SByCount& how = byCount(line.count);
    values = TextPointLine::SValues();
    isPoint = !line.tooLong && line.count > 0 && how.layout
              && TextPointLine::read(line.tokens, line.count, *how.layout, values).why == TextPointLine::Rejection::None;
    return true;
}

bool TextPointFile::look(SLook& looked)
{
    SLine line;
    if (!nextLine(line))
        return false;
    const std::string_view text = textOf(line);
    looked.text = QByteArray(text.data(), qsizetype(text.size()));
    looked.values = TextPointLine::SValues();
    looked.layout = nullptr;
    const SByCount& how = byCount(line.count);
    if (!line.tooLong && line.count > 0 && how.layout
        && TextPointLine::read(line.tokens, line.count, *how.layout, looked.values).why == TextPointLine::Rejection::None)
        looked.layout = how.layout;
    return true;
}
