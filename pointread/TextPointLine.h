#pragma once
// One line of a text point file, as every reader of such files takes it (the viewer's
// conversion, the converter and the density map, through TextPointFile): its fields, the
// layout that says which column holds which value, and the rule by which a field is a value.
//
// Fields: blanks and tabs separate fields, runs of them count as one; a comma separates two
// fields, blanks around it belonging to it, so that two commas with nothing between hold an
// empty field. A comma at the line's end closes the last field (no empty field after it). A
// UTF-8 byte-order mark before the first field, as some editors save a file, is no part of it.
// A carriage return or a line feed ends the line.
//
// Values: a value is the whole field as a decimal number with "." as its point, and finite; a
// field that is anything else ("NA", "abc", "3x", "1e400") or empty rejects its line, never
// reads as 0. A value never costs its point: a colour or class its 16-bit field cannot hold
// (-1, 70000) becomes the nearest value it holds (0, 65535), a colour with a fraction the
// nearest whole value (12.7 as 13), or, in a file of colour fractions, its share of full scale
// (0.5 as 32768), and the line says which fields it changed; an intensity is a real number kept as the file holds it (a scanner's are signed).
// A line holding fewer columns than its layout reads is rejected too; columns it holds past
// those read are not read. Plain functions and values, any thread.
#include <QString>
#include <QtGlobal>

#include <array>
#include <cstdint>
#include <string_view>

namespace TextPointLine {

// Only the first 8 columns of a line can be read.
constexpr int kMaxColumns = 8;
// A longer line is no point line (a binary file, a line end missing for megabytes): it is
// skipped whole and counted, never cut into pieces read as lines of their own.
constexpr int kMaxLineBytes = 65535;
// Beyond a billion kilometres no coordinate is a survey's: it only overflows the height bins,
// cube indices and stored integers made from it.
constexpr double kMaxCoordinate = 1e12;

using Tokens = std::array<std::string_view, kMaxColumns>;

// The fields of the line starting at `begin`, up to its line end (carriage return or line
// feed) or `end`, whichever comes first: the first kMaxColumns go to `tokens` (an empty field
// as an empty view), all are counted in `count`. Returns where the line ends.
const char* split(const char* begin, const char* end, Tokens& tokens, int& count);
// The same for a line without its line end; returns the number of fields.
int tokenize(const char* begin, const char* end, Tokens& tokens);

// The field as a number: the whole field, an optional sign, digits with an optional "." and
// exponent; false for anything else, and for a value beyond the double range or not finite.
bool toNumber(std::string_view token, double& value);

// The values of a point line, by the column each is read from.
enum Field { FieldX, FieldY, FieldZ, FieldRed, FieldGreen, FieldBlue, FieldIntensity, FieldClass, kFields };
// The column of each field (0..7), or -1 when the layout has no such field.
using Columns = std::array<int, kFields>;

// Which column holds which value, and how many columns a line must hold for them.
struct SLayout {
    Columns columns{-1, -1, -1, -1, -1, -1, -1, -1};
    int needed = 0;  // the last column read + 1
    QString letters; // one letter a column read, "." for a column passed over: "XYZIRGBC"
    // Red, green and blue are fractions of full scale (0 to 1 as 0 to 65535), as the file's
    // reader decided for the whole file (TextPointFile).
    bool colourFractions = false;
    bool has(Field f) const { return columns[f] >= 0; }
};

// The layout of a file whose lines hold `count` columns: x y z, then intensity, red, green,
// blue, class as far as the count goes (4: XYZI, 6: XYZRGB, 7: XYZIRGB, 8 and more: XYZIRGBC;
// 5: XYZ). False for fewer than three columns.
bool layoutForCount(int count, SLayout& layout);
// The layout a layout string names: one letter a column (X Y Z R G B I C, either case, the
// first of a letter counts; any other character a column passed over; cut at 63 characters).
// False, with the first of "X", "Y", "Z" missing in *missing, when it lacks one. A letter
// past the eighth column is never read.
bool layoutForLetters(const QString& letters, SLayout& layout, char* missing = nullptr);

struct SValues {
    double x = 0.0, y = 0.0, z = 0.0;
    quint16 red = 0, green = 0, blue = 0;
    double intensity = 0.0; // as the file holds it: its readers bring it into their own field
    quint16 cls = 0;
    int decimals[3] = {0, 0, 0}; // the decimal places x, y and z are written to (their steps 10^-decimals)
};

// Why a line gives no point.
enum class Rejection {
    None,
    Empty,       // no field at all: holds nothing, so it is neither a point nor counted
    NoNumber,    // a field read is no number, or overflows
    EmptyField,  // a field read is empty (two commas with nothing between)
    Coordinate,  // a coordinate beyond kMaxCoordinate
    Columns,     // fewer columns than the layout reads
    TooLong,     // longer than kMaxLineBytes
};

struct SRejected {
    Rejection why = Rejection::None;
    Field field = kFields;  // the field whose value rejected the line, when one did
    std::string_view token; // the text that rejected the line, when one did
    // A line read (None): bit f set when field f's value was beyond its 16-bit field and is
    // the nearest value it holds (a colour, or a class after dropping its fraction).
    quint8 clamped = 0;
    // Bit f set when colour f held a fraction and is the nearest whole value ("12.7" as 13).
    quint8 rounded = 0;
    // Bit f set when colour f, in a layout of colour fractions, lay outside 0 to 1 and is the
    // nearest it holds (0 or full scale).
    quint8 notFraction = 0;
    SRejected() = default;
    SRejected(Rejection why, Field field = kFields, std::string_view token = {}) : why(why), field(field), token(token) {}
};

// The values of a line of `count` fields (split) by `layout`; the fields the layout lacks keep
// their values. A rejected line leaves `values` as it was and says why.
SRejected read(const Tokens& tokens, int count, const SLayout& layout, SValues& values);

// Whether a line of `count` fields that gives no point holds none at all (a comment, a title,
// a count, a heading of a block, a trailing word), rather than a point whose values are
// damaged: it starts with a comment mark ("#", "//", ";", "%", "!"), holds fewer than 3
// fields, or holds a word where `layout` reads x, y or z from; a mark of a missing value
// ("nan", "NA", "inf") is no word. A field of numbers joined by semicolons ("1;2;3", a point
// in another program's separator) makes a point. "Station 3 1.52", "# 512000 5403000 100",
// "1000 points 2024" and "3D scan 2" hold none; "1 2 NA", "12.3.4 2 3" and "1 2 1e999" are
// points whose values are damaged.
bool holdsNoPoint(const Tokens& tokens, int count, const SLayout& layout);

// Whether the fields are one number and nothing else: the point count a .pts file's first
// line holds. Any other first line is a line of points (or of names) like the others.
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

// A line's text or a field as a message quotes it: its first 24 characters (a byte-order mark
// and blanks around it left out), a control character as \x00, "..." where it goes on.
QString quotedText(std::string_view text);

// Why a line was rejected, in a few words naming its field.
QString reasonText(const SRejected& why);

} // namespace TextPointLine
