#pragma once
// One line of a text point file, as the viewer's conversion and the converter both read it:
// the tokens (runs of blanks, commas and tabs separate them; a UTF-8 byte-order mark before
// the first, as some editors save a file, is no part of it) and the rule by which a token is a
// value. A value is the whole token as a decimal number with "." as its point, finite, and
// within what its field holds; a token that is anything else ("NA", "abc", "3x", "1e400", a
// class of -1 or 70000) rejects its line, never reads as 0. The two readers differ only in
// which column holds which field (a layout, or the count of numbers) and say the lines they
// reject with rejectedLinesText. Plain functions and values, any thread.
#include <QString>
#include <QtGlobal>

#include <array>
#include <cstdint>
#include <string_view>

namespace TextPointLine {

// Only the first 8 columns of a line are read.
constexpr int kMaxColumns = 8;
// A longer line is no point line (a binary file, a line end missing for megabytes): it is
// skipped whole and counted, never cut into pieces read as lines of their own.
constexpr int kMaxLineBytes = 65535;
// Beyond a billion kilometres no coordinate is a survey's: it only overflows the height bins,
// cube indices and stored integers made from it.
constexpr double kMaxCoordinate = 1e12;

using Tokens = std::array<std::string_view, kMaxColumns>;

// The tokens of a line (without its line end); those past the eighth are not kept. Returns
// the number of tokens seen, at most kMaxColumns + 1.
int tokenize(const char* begin, const char* end, Tokens& tokens);

// The token as a number: the whole token, an optional sign, digits with an optional "." and
// exponent; false for anything else, and for a value beyond the double range or not finite.
bool toNumber(std::string_view token, double& value);

// The fields of a point line, by the column each is read from.
enum Field { FieldX, FieldY, FieldZ, FieldRed, FieldGreen, FieldBlue, FieldIntensity, FieldClass, kFields };
// The column of each field (0..7), or -1 when the line has no such field.
using Columns = std::array<int, kFields>;

struct SValues {
    double x = 0.0, y = 0.0, z = 0.0;
    quint16 red = 0, green = 0, blue = 0;
    double intensity = 0.0; // within the float range
    quint16 cls = 0;
};

// Why a line gives no point.
enum class Rejection {
    None,
    Empty,           // no token at all: holds nothing, so it is neither a point nor counted
    NoNumber,        // a field's token is no number, or overflows
    Coordinate,      // a coordinate beyond kMaxCoordinate
    Field16,         // a colour or class outside 0..65535 (after dropping its fraction)
    Intensity,       // an intensity beyond the float range
    Columns,         // too few tokens for the fields, or a count of numbers that is no layout
    TooLong,         // longer than kMaxLineBytes
};

struct SRejected {
    Rejection why = Rejection::None;
    Field field = kFields;  // the field whose token rejected the line, when one did
    std::string_view token; // the token that rejected the line, when one did
    SRejected() = default;
    SRejected(Rejection why, Field field = kFields, std::string_view token = {}) : why(why), field(field), token(token) {}
};

// Fills the fields whose column is 0..7 from the tokens; the others keep their values. A
// rejected line leaves `values` as it was and says why.
SRejected read(const Tokens& tokens, const Columns& columns, SValues& values);

// Whether the tokens are one whole number and nothing else: the point count a .pts file's first
// line may hold. Any other first line is a line of points (or of names) like the others.
bool isCountLine(const Tokens& tokens, int count);

// Counts the lines of one file that gave no point, keeping the first for the message.
class RejectedLines {
public:
    // `lineNumber` 1-based. An empty line is not counted.
    void add(qint64 lineNumber, const SRejected& why);
    qint64 count() const { return m_count; }
    void clear() { *this = RejectedLines(); }
    // "3 line(s) skipped as no point (the first, line 7: z "NA" is no number)"; empty when none.
    QString text() const;

private:
    qint64 m_count = 0;
    qint64 m_firstLine = 0;
    QString m_firstWhy;
};

// Why a line was rejected, in a few words naming its token.
QString reasonText(const SRejected& why);

} // namespace TextPointLine
