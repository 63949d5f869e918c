/*
 * Reads one line of a point text file into values and words the reason when it cannot. tokenize
 * cuts the line into views of the caller's bytes, read turns the tokens into values by the column
 * layout, and reasonText describes the SRejected that read returns. RejectedLines gathers these
 * over many lines and sums them up in one message. The bytes of a line have to stay in place until
 * its tokens and its SRejected are done with.
 */
#include "Common/TextPointLine.h"

#include <QCoreApplication>

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

QString tr(const char* text)
{
    return QCoreApplication::translate("TextPointLine", text);
}

// Blanks, commas, tabs and line ends; a table, as every character of a file is asked.
constexpr std::array<bool, 256> kSeparators = [] {
    std::array<bool, 256> table{};
    for (unsigned char c : {' ', ',', '\t', '\n', '\r'})
        table[c] = true;
    return table;
}();

bool isSeparator(char c)
{
    // The cast matters: where char is signed, a byte from 0x80 up would index before the table.
    return kSeparators[static_cast<unsigned char>(c)];
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// These powers of ten are exact doubles. The index stays within 0 to 15, as decimals cannot exceed
// the 15 digits let through.
constexpr double kPow10[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

const char* fieldName(TextPointLine::Field f)
{
    static const char* const kNames[] = {"x", "y", "z", "red", "green", "blue", "intensity", "class"};
    return f >= 0 && f < TextPointLine::kFields ? kNames[f] : "a value";
}

QString quoted(std::string_view token)
{
    constexpr std::size_t kShown = 24;
    QString text = QString::fromUtf8(token.data(), qsizetype(std::min(token.size(), kShown)));
    if (token.size() > kShown)
        text += QStringLiteral("...");
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The number rule (toNumber), kept where read() can take it inline: it runs for every field.
[[gnu::always_inline]] inline bool readNumber(std::string_view token, double& value)
{
    const char* p = token.data();
    const char* end = p + token.size();
    // from_chars takes no leading plus, so it is skipped here; "+-5" is refused, or it would pass
    // as -5.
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
    std::uint64_t mantissa = 0;
    int digits = 0;
    int decimals = 0;
    // Stopping at 16 digits keeps the mantissa within 64 bits, and the test below then leaves such
    // a token to from_chars. "-12.50" gives mantissa 1250 and decimals 2, so 1250 / 100 and then
    // -12.5.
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
            ++decimals;
            ++q;
        }
    }
    if (q == end && digits > 0 && digits <= 15) {
        const double v = double(mantissa) / kPow10[decimals];
        value = negative ? -v : v;
        return true;
    }
    double v = 0.0;
    // Starts at p, so that a minus sign is still read. Exponents and longer numbers end up here;
    // trailing text ("12a"), overflow, "inf" and "nan" are refused, and value is left alone.
    const auto [ptr, ec] = std::from_chars(p, end, v);
    if (ec != std::errc() || ptr != end || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

} // namespace

namespace TextPointLine {

int tokenize(const char* begin, const char* end, Tokens& tokens)
{
    if (std::string_view(begin, std::size_t(end - begin)).starts_with(kByteOrderMark))
        begin += kByteOrderMark.size();
    int count = 0;
    const char* p = begin;
    // A run of separators counts as one, so "1,,2" has two tokens. The loop goes one past
    // kMaxColumns, so a result of kMaxColumns + 1 tells of more columns than are stored.
    while (count <= kMaxColumns) {
        while (p < end && isSeparator(*p))
            ++p;
        if (p == end)
            break;
        const char* start = p;
        while (p < end && !isSeparator(*p))
            ++p;
        if (count < kMaxColumns)
            tokens[std::size_t(count)] = std::string_view(start, std::size_t(p - start));
        ++count;
    }
    // Tokens left from an earlier line would be read as values of this one, while read takes an
    // empty token as missing.
    for (int k = std::min(count, kMaxColumns); k < kMaxColumns; ++k)
        tokens[std::size_t(k)] = std::string_view();
    return count;
}

bool toNumber(std::string_view token, double& value)
{
    return readNumber(token, value);
}

SRejected read(const Tokens& tokens, const Columns& columns, SValues& values)
{
    // Field by field, without a loop over a switch: this runs for every line of a file.
    SValues v = values;
    SRejected rejected;
    // The number of `field`'s token into `number`; false (rejected set) when it is none. A
    // missing token the layout allows (a line shorter than its letters) reads as 0.
    const auto numberOf = [&](Field field, int column, double& number) __attribute__((always_inline)) {
        const std::string_view token = tokens[std::size_t(column)];
        number = 0.0;
        if (token.empty() || readNumber(token, number))
            return true;
        rejected = {Rejection::NoNumber, field, token};
        return false;
    };
    const auto coordinate = [&](Field field, double& into) __attribute__((always_inline)) {
        const int column = columns[field];
        // A column outside the table means that the layout lacks this field: the caller's value
        // stays, unlike a missing token, which gives 0.
        if (column < 0 || column >= kMaxColumns)
            return true;
        double number;
        if (!numberOf(field, column, number))
            return false;
        if (!(std::fabs(number) <= kMaxCoordinate)) {
            rejected = {Rejection::Coordinate, field, tokens[std::size_t(column)]};
            return false;
        }
        into = number;
        return true;
    };
    // A whole-number column: "12.0" (or 12.9) reads as 12.
    const auto field16 = [&](Field field, quint16& into) __attribute__((always_inline)) {
        const int column = columns[field];
        if (column < 0 || column >= kMaxColumns)
            return true;
        double number;
        if (!numberOf(field, column, number))
            return false;
        // The range is tested before the cast, which is undefined outside it: 65535.9 becomes
        // 65535, -0.5 becomes 0 and 65536 is rejected.
        const double whole = std::trunc(number);
        if (!(whole >= 0.0 && whole <= 65535.0)) {
            rejected = {Rejection::Field16, field, tokens[std::size_t(column)]};
            return false;
        }
        into = quint16(whole);
        return true;
    };
    const auto intensity = [&](double& into) __attribute__((always_inline)) {
        const int column = columns[FieldIntensity];
        if (column < 0 || column >= kMaxColumns)
            return true;
        double number;
        if (!numberOf(FieldIntensity, column, number))
            return false;
        // Held as a double but bounded by float, so that narrowing it stays finite: "1e39" is
        // rejected.
        if (!(std::fabs(number) <= double(std::numeric_limits<float>::max()))) {
            rejected = {Rejection::Intensity, FieldIntensity, tokens[std::size_t(column)]};
            return false;
        }
        into = number;
        return true;
    };
    // The chain stops at the first bad field, which is the one reported, and values is written
    // only when every field passed.
    if (coordinate(FieldX, v.x) && coordinate(FieldY, v.y) && coordinate(FieldZ, v.z) && field16(FieldRed, v.red)
        && field16(FieldGreen, v.green) && field16(FieldBlue, v.blue) && intensity(v.intensity)
        && field16(FieldClass, v.cls))
        values = v;
    return rejected;
}

bool isCountLine(const Tokens& tokens, int count)
{
    if (count != 1)
        return false;
    // Only digits pass: "1500000" does, while "-3", "+3" and "3.0" do not. Any 19 digits still fit
    // in an unsigned 64-bit integer.
    const std::string_view t = tokens[0];
    if (t.empty() || t.size() > 19)
        return false;
    for (char c : t)
        if (unsigned(c - '0') >= 10u)
            return false;
    return true;
}

QString reasonText(const SRejected& why)
{
    const QString field = QString::fromLatin1(fieldName(why.field));
    switch (why.why) {
    case Rejection::NoNumber:
        return tr("%1 %2 is no number").arg(field, quoted(why.token));
    case Rejection::Coordinate:
        return tr("%1 %2 lies beyond 1e12").arg(field, quoted(why.token));
    case Rejection::Field16:
        return tr("%1 %2 is not a whole number from 0 to 65535").arg(field, quoted(why.token));
    case Rejection::Intensity:
        return tr("%1 %2 lies beyond what an intensity holds").arg(field, quoted(why.token));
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
    // Only the first rejection is put into words, and at once, while its token can still be read;
    // later ones are just counted.
    if (m_count++ == 0) {
        m_firstLine = lineNumber;
        m_firstWhy = reasonText(why);
    }
}

QString RejectedLines::text() const
{
    if (m_count == 0)
        return {};
    // The reason goes in last: it quotes bytes of the file, and a "%1" among them would be
    // replaced by a later arg.
    return tr("%1 line(s) skipped as no point (the first, line %2: %3)").arg(m_count).arg(m_firstLine).arg(m_firstWhy);
}

} // namespace TextPointLine
