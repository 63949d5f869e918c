#include "pointread/TextPointLine.h"

#include "pointread/CCPoint.h"

#include <QCoreApplication>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("TextPointLine", text);
}

// What each byte is to the splitting of a line; a table, as every byte of a file is asked.
enum CharKind : unsigned char { kText, kBlank, kComma, kLineEnd };
constexpr std::array<CharKind, 256> kKinds = [] {
    std::array<CharKind, 256> table{};
    table[static_cast<unsigned char>(' ')] = kBlank;
    table[static_cast<unsigned char>('\t')] = kBlank;
    table[static_cast<unsigned char>(',')] = kComma;
    table[static_cast<unsigned char>('\r')] = kLineEnd;
    table[static_cast<unsigned char>('\n')] = kLineEnd;
    return table;
}();

inline CharKind kindOf(char c)
{
    return kKinds[static_cast<unsigned char>(c)];
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

const char* fieldName(TextPointLine::Field f)
{
    static const char* const kNames[] = {"x", "y", "z", "red", "green", "blue", "intensity", "class"};
    return f >= 0 && f < TextPointLine::kFields ? kNames[f] : "a value";
}

// The decimal places of a number in any of its forms: the digits after its point, less its
// exponent; never below 0.
int writtenDecimals(std::string_view token)
{
    int places = 0;
    std::size_t i = token.find('.');
    if (i != std::string_view::npos)
        for (++i; i < token.size() && unsigned(token[i] - '0') < 10u; ++i)
            ++places;
    const std::size_t e = token.find_first_of("eE");
    if (e != std::string_view::npos) {
        int exponent = 0;
        const char* from = token.data() + e + 1;
        if (from < token.data() + token.size() && *from == '+')
            ++from;
        std::from_chars(from, token.data() + token.size(), exponent);
        places -= exponent;
    }
    return std::clamp(places, 0, 30);
}

// The number rule (toNumber), kept where read() can take it inline: it runs for every field.
// `decimals`, when asked for: the decimal places the number is written to (its step is
// 10^-decimals; "1.25e-3" has 5, "12e2" none).
[[gnu::always_inline]] inline bool readNumber(std::string_view token, double& value, int* decimals = nullptr)
{
    const char* p = token.data();
    const char* end = p + token.size();
    if (p < end && *p == '+') {
        ++p;
        if (p < end && *p == '-')
            return false;
    }
    // Plain decimals of up to 15 digits, the common case: the digits as an exact integer divided
    // by an exact power of ten, one correctly rounded division, so the very double the general
    // conversion below gives.
    const char* q = p;
    const bool negative = q < end && *q == '-';
    if (negative)
        ++q;
    int* const decimalsOut = decimals;
    std::uint64_t mantissa = 0;
    int digits = 0;
    int places = 0;
    while (q < end && unsigned(*q - '0') < 10u && digits < 16) {
        mantissa = mantissa * 10 + unsigned(*q - '0');
        ++digits;
        ++q;
    }
    if (q < end && *q == '.') {
        ++q;
        while (q < end && unsigned(*q - '0') < 10u && digits < 16) {
            mantissa = mantissa * 10 + unsigned(*q - '0');
            ++digits;
            ++places;
            ++q;
        }
    }
    if (q == end && digits > 0 && digits <= 15) {
        const double v = double(mantissa) / kPow10[places];
        value = negative ? -v : v;
        if (decimalsOut)
            *decimalsOut = places;
        return true;
    }
    double v = 0.0;
    const auto [ptr, ec] = std::from_chars(p, end, v);
    if (ec != std::errc() || ptr != end || !std::isfinite(v))
        return false;
    value = v;
    if (decimalsOut)
        *decimalsOut = writtenDecimals(std::string_view(p, std::size_t(end - p)));
    return true;
}

} // namespace

namespace TextPointLine {

const char* split(const char* begin, const char* end, Tokens& tokens, int& count)
{
    if (std::string_view(begin, std::size_t(end - begin)).starts_with(kByteOrderMark))
        begin += kByteOrderMark.size();
    int n = 0;
    const char* p = begin;
    for (;;) {
        while (p < end && kindOf(*p) == kBlank)
            ++p;
        if (p == end || kindOf(*p) == kLineEnd)
            break;
        // A field; empty when a comma stands here.
        const char* start = p;
        while (p < end && kindOf(*p) == kText)
            ++p;
        if (n < kMaxColumns)
            tokens[std::size_t(n)] = std::string_view(start, std::size_t(p - start));
        ++n;
        while (p < end && kindOf(*p) == kBlank)
            ++p;
        if (p < end && *p == ',') {
            ++p;
            while (p < end && kindOf(*p) == kBlank)
                ++p;
            if (p == end || kindOf(*p) == kLineEnd)
                break; // a comma closing the line's last field
        }
    }
    for (int k = std::min(n, kMaxColumns); k < kMaxColumns; ++k)
        tokens[std::size_t(k)] = std::string_view();
    count = n;
    return p;
}

int tokenize(const char* begin, const char* end, Tokens& tokens)
{
    int count = 0;
    split(begin, end, tokens, count);
    return count;
}

bool layoutForCount(int count, SLayout& layout)
{
    static constexpr const char* kByCount[] = {"", "", "", "XYZ", "XYZI", "XYZ", "XYZRGB", "XYZIRGB", "XYZIRGBC"};
    if (count < 3)
        return false;
    return layoutForLetters(QLatin1String(kByCount[std::min(count, kMaxColumns)]), layout);
}

bool layoutForLetters(const QString& letters, SLayout& layout, char* missing)
{
    static constexpr char kLetters[kFields] = {'X', 'Y', 'Z', 'R', 'G', 'B', 'I', 'C'};
    const QString upper = letters.left(63).toUpper();
    SLayout l;
    for (int f = 0; f < kFields; ++f) {
        const qsizetype at = upper.indexOf(QLatin1Char(kLetters[f]));
        if (at >= 0 && at < kMaxColumns) {
            l.columns[std::size_t(f)] = int(at);
            l.needed = std::max(l.needed, int(at) + 1);
        }
    }
    for (int f = FieldX; f <= FieldZ; ++f) {
        if (l.columns[std::size_t(f)] < 0) {
            if (missing)
                *missing = kLetters[f];
            return false;
        }
    }
    l.letters = QString(l.needed, QLatin1Char('.'));
    for (int f = 0; f < kFields; ++f)
        if (l.columns[std::size_t(f)] >= 0)
            l.letters[l.columns[std::size_t(f)]] = QLatin1Char(kLetters[f]);
    layout = l;
    return true;
}

bool toNumber(std::string_view token, double& value)
{
    return readNumber(token, value);
}

SRejected read(const Tokens& tokens, int count, const SLayout& layout, SValues& values)
{
    if (count < layout.needed)
        return {Rejection::Columns};
    // Field by field, without a loop over a switch: this runs for every line of a file.
    const Columns& columns = layout.columns;
    SValues v = values;
    SRejected rejected;
    // The number of `field`'s column into `number`; false (rejected set) when it is none.
    const auto numberOf = [&](Field field, int column, double& number, int* decimals) __attribute__((always_inline)) {
        const std::string_view token = tokens[std::size_t(column)];
        if (token.empty()) {
            rejected = {Rejection::EmptyField, field};
            return false;
        }
        if (readNumber(token, number, decimals))
            return true;
        rejected = {Rejection::NoNumber, field, token};
        return false;
    };
    const auto coordinate = [&](Field field, double& into) __attribute__((always_inline)) {
        const int column = columns[field];
        if (column < 0)
            return true;
        double number;
        int decimals = 0;
        if (!numberOf(field, column, number, &decimals))
            return false;
        v.decimals[field] = decimals; // x, y and z are fields 0, 1 and 2, which every layout reads
        if (!(std::fabs(number) <= kMaxCoordinate)) {
            rejected = {Rejection::Coordinate, field, tokens[std::size_t(column)]};
            return false;
        }
        into = number;
        return true;
    };
    // A colour: its share of full scale in a file of colour fractions, otherwise the nearest
    // whole value, as a text's intensity (CCPoint::toField16); each change marked.
    // The number of `field`'s column: 1 read, 0 when the layout has no such column, -1 rejected.
    const auto fieldNumber = [&](Field field, double& number) __attribute__((always_inline)) {
        const int column = columns[field];
        if (column < 0)
            return 0;
        return numberOf(field, column, number, nullptr) ? 1 : -1;
    };
    const auto colour = [&](Field field, quint16& into) __attribute__((always_inline)) {
        double number;
        if (const int got = fieldNumber(field, number); got <= 0)
            return got == 0;
        const quint8 bit = quint8(1u << field);
        if (layout.colourFractions) {
            if (number >= 0.0 && number <= 1.0) {
                into = quint16(number * 65535.0 + 0.5);
                return true;
            }
            into = number < 0.0 ? 0 : 65535;
            rejected.notFraction |= bit;
            return true;
        }
        bool clamped = false, fraction = false;
        into = CCPoint::toField16(number, clamped, fraction);
        if (clamped)
            rejected.clamped |= bit;
        else if (fraction)
            rejected.rounded |= bit;
        return true;
    };
    // A whole-number column of 16 bits: "12.0" (or 12.9) reads as 12; beyond the field, the
    // nearest value it holds.
    const auto field16 = [&](Field field, quint16& into) __attribute__((always_inline)) {
        double number;
        if (const int got = fieldNumber(field, number); got <= 0)
            return got == 0;
        const double whole = std::trunc(number);
        if (whole >= 0.0 && whole <= 65535.0) {
            into = quint16(whole);
            return true;
        }
        into = whole < 0.0 ? 0 : 65535;
        rejected.clamped |= quint8(1u << field);
        return true;
    };
    const auto real = [&](Field field, double& into) __attribute__((always_inline)) {
        const int column = columns[field];
        return column < 0 || numberOf(field, column, into, nullptr);
    };
    if (coordinate(FieldX, v.x) && coordinate(FieldY, v.y) && coordinate(FieldZ, v.z) && colour(FieldRed, v.red)
        && colour(FieldGreen, v.green) && colour(FieldBlue, v.blue) && real(FieldIntensity, v.intensity)
        && field16(FieldClass, v.cls))
        values = v;
    return rejected;
}

namespace {

// "1001;2001;51", "5;2001": numbers joined by semicolons, the columns of another program's
// separator (a decimal comma's), which are a point's values even though no field reads them.
bool numbersJoinedBySemicolons(std::string_view token)
{
    if (token.find(';') == std::string_view::npos)
        return false;
    double value = 0.0;
    for (std::size_t from = 0;;) {
        const std::size_t to = std::min(token.find(';', from), token.size());
        if (!readNumber(token.substr(from, to - from), value))
            return false;
        if (to == token.size())
            return true;
        from = to + 1;
    }
}

// "#", "//", ";", "%" and "!" open a comment in the programs that write surveys as text.
bool startsWithCommentMark(std::string_view first)
{
    return first.starts_with('#') || first.starts_with("//") || first.starts_with(';') || first.starts_with('%')
           || first.starts_with('!');
}

// The marks of a missing value that surveys are written with; a field holding one is a value
// the point lacks, not a word.
bool isNoValueMark(std::string_view token)
{
    if (!token.empty() && (token[0] == '+' || token[0] == '-'))
        token.remove_prefix(1);
    static constexpr std::string_view kMarks[] = {"nan", "na", "n/a", "null", "inf", "infinity"};
    for (const std::string_view mark : kMarks)
        if (token.size() == mark.size()
            && std::equal(token.begin(), token.end(), mark.begin(),
                          [](char a, char b) { return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b; }))
            return true;
    return false;
}

// Whether a field holds a word: a letter (or a character beyond ASCII) that is no number's
// exponent ("1e999" is a number its double cannot hold) and no mark of a missing value.
bool isWord(std::string_view token)
{
    int letters = 0;
    bool exponent = false;
    for (std::size_t i = 0; i < token.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(token[i]);
        if (c >= 0x80 || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            ++letters;
            exponent = (c == 'e' || c == 'E') && i > 0 && (unsigned(token[i - 1] - '0') < 10u || token[i - 1] == '.');
        }
    }
    if (letters == 0 || (letters == 1 && exponent))
        return false;
    return !isNoValueMark(token);
}

} // namespace

bool holdsNoPoint(const Tokens& tokens, int count, const SLayout& layout)
{
    if (count > 0 && startsWithCommentMark(tokens[0]))
        return true;
    for (int c = 0; c < std::min(count, kMaxColumns); ++c)
        if (numbersJoinedBySemicolons(tokens[std::size_t(c)]))
            return false;
    if (count < 3)
        return true;
    // Numbers, or marks of a missing value, where x, y and z are read make a point whose values
    // may be damaged ("1 2 NA", "12.3.4", "1e999"); a word there makes a heading, whatever the
    // other fields hold ("Station 3 1.52", "1000 points 2024").
    for (int f = FieldX; f <= FieldZ; ++f) {
        const int column = layout.columns[std::size_t(f)];
        if (column >= 0 && column < std::min(count, kMaxColumns) && isWord(tokens[std::size_t(column)]))
            return true;
    }
    return false;
}

QString quotedText(std::string_view text)
{
    // The first characters, not bytes: a mark or a letter beyond ASCII is one.
    constexpr qsizetype kShown = 24;
    if (text.starts_with(kByteOrderMark))
        text.remove_prefix(kByteOrderMark.size());
    const QString whole = QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed();
    QString shown;
    qsizetype i = 0;
    for (qsizetype characters = 0; i < whole.size() && characters < kShown; ++characters) {
        const char16_t c = whole.at(i).unicode();
        const qsizetype width = QChar::isHighSurrogate(c) && i + 1 < whole.size() ? 2 : 1;
        if (c < 0x20 || c == 0x7F)
            shown += QStringLiteral("\\x%1").arg(unsigned(c), 2, 16, QLatin1Char('0'));
        else
            shown += whole.mid(i, width);
        i += width;
    }
    if (i < whole.size())
        shown += QStringLiteral("...");
    return QLatin1Char('"') + shown + QLatin1Char('"');
}

bool isCountLine(const Tokens& tokens, int count)
{
    double value = 0.0;
    return count == 1 && readNumber(tokens[0], value);
}

QString reasonText(const SRejected& why)
{
    const QString field = QString::fromLatin1(fieldName(why.field));
    switch (why.why) {
    case Rejection::NoNumber:
        return tr("%1 %2 is no number").arg(field, quotedText(why.token));
    case Rejection::Coordinate:
        return tr("%1 %2 lies beyond 1e12").arg(field, quotedText(why.token));
    case Rejection::EmptyField:
        return tr("%1 is empty").arg(field);
    case Rejection::Columns:
        return tr("its values do not make a point");
    case Rejection::TooLong:
        return tr("it is longer than %1 bytes").arg(kMaxLineBytes);
    case Rejection::None:
    case Rejection::Empty:
        break;
    }
    return {};
}

void RejectedLines::add(qint64 lineNumber, const SRejected& why)
{
    if (why.why == Rejection::None || why.why == Rejection::Empty)
        return;
    if (m_count++ == 0) {
        m_firstLine = lineNumber;
        m_firstWhy = reasonText(why);
    }
}

QString RejectedLines::text() const
{
    if (m_count == 0)
        return {};
    return tr("%1 line(s) skipped as no point (the first, line %2: %3)").arg(m_count).arg(m_firstLine).arg(m_firstWhy);
}

} // namespace TextPointLine
