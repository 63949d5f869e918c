#include "PointsConversion/AsciiLayout.h"

#include "Common/TextColumnHeader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {
constexpr char kLetters[8] = {'X', 'Y', 'Z', 'R', 'G', 'B', 'I', 'C'};
enum { kX, kY, kZ, kR, kG, kB, kI, kC };

bool isSeparator(char c)
{
    return c == ' ' || c == ',' || c == '\t' || c == '\n';
}

// Numbers always use "." whatever the process locale; text after a number is ignored and a
// token that is no number reads as 0.
template <typename T> T parseNumber(std::string_view token)
{
    if (!token.empty() && token.front() == '+')
        token.remove_prefix(1);
    T value{};
    std::from_chars(token.data(), token.data() + token.size(), value);
    return value;
}

double toDouble(std::string_view token) { return parseNumber<double>(token); }

// Coordinates beyond a billion kilometres are no survey's: they only overflow the height
// bins and cube indices made from them.
constexpr double kMaxCoordinate = 1e12;

bool readCoordinate(std::string_view token, double& into)
{
    const double v = toDouble(token);
    if (!(std::fabs(v) <= kMaxCoordinate)) // NaN too
        return false;
    into = v;
    return true;
}

// An integer column (colour, class): "12.0" reads as 12; a value the 16-bit field cannot
// hold, or no finite number, rejects the line.
bool readField16(std::string_view token, quint16& into)
{
    const double v = std::trunc(toDouble(token));
    if (!(v >= 0.0 && v <= 65535.0))
        return false;
    into = quint16(v);
    return true;
}

bool readIntensity(std::string_view token, float& into)
{
    const double v = toDouble(token);
    if (!(std::fabs(v) <= double(std::numeric_limits<float>::max())))
        return false;
    into = float(v);
    return true;
}
} // namespace

int AsciiLayout::resolvePositionsByString(QString str, char* missingLetter)
{
    lettersFound = 0;
    if (str.isEmpty())
        return 0;
    str = str.left(kMaxLayoutLength).toUpper();
    int found = 0;
    for (int f = 0; f < 8; ++f) {
        index[size_t(f)] = int(str.indexOf(QChar(kLetters[f])));
        if (index[size_t(f)] >= 0)
            ++found;
    }
    for (int f = kX; f <= kZ; ++f) {
        if (index[size_t(f)] < 0) {
            if (missingLetter)
                *missingLetter = kLetters[f];
            return 0;
        }
    }
    lettersFound = found;
    return found;
}

QString AsciiLayout::layoutForColumns(int columns)
{
    switch (columns) {
    case 4: return "XYZI";
    case 6: return "XYZRGB";
    case 7: return "XYZIRGB";
    default: return "XYZ";
    }
}

int AsciiLayout::tokenize(const char* line, int length, Tokens& tokens)
{
    int count = 0;
    int i = 0;
    while (i < length && count <= kMaxColumns) {
        while (i < length && isSeparator(line[i]))
            ++i;
        if (i >= length || line[i] == '\0')
            break;
        const int start = i;
        while (i < length && line[i] != '\0' && !isSeparator(line[i]))
            ++i;
        if (count < kMaxColumns)
            tokens[size_t(count)] = std::string_view(line + start, size_t(i - start));
        ++count;
    }
    for (int k = count; k < kMaxColumns; ++k)
        tokens[size_t(k)] = std::string_view();
    return count;
}

QStringList AsciiLayout::headerNames(const char* line, int length)
{
    Tokens tokens;
    const int count = std::min(tokenize(line, length, tokens), kMaxColumns);
    return TextColumnHeader::namesOf(std::vector<std::string_view>(tokens.begin(), tokens.begin() + count));
}

bool AsciiLayout::parseLine(const char* line, int length, SAsciiPoint& pt) const
{
    Tokens tokens;
    const int count = tokenize(line, length, tokens);
    if (count < 3)
        return false;
    // Token k (1-based, 4..8) missing rejects the line when the layout named more than k-1
    // letters; otherwise the missing token reads as 0.
    for (int k = 4; k <= kMaxColumns; ++k) {
        if (count < k && lettersFound > k - 1)
            return false;
    }
    return stringsToData(tokens, pt);
}

bool AsciiLayout::stringsToData(const Tokens& tokens, SAsciiPoint& pt) const
{
    const auto token = [&](int field) -> const std::string_view* {
        const int column = index[size_t(field)];
        return (column >= 0 && column < kMaxColumns) ? &tokens[size_t(column)] : nullptr;
    };
    // Into a copy: a rejected line leaves `pt` as the previous line left it.
    SAsciiPoint p = pt;
    bool ok = true;
    if (const std::string_view* t = token(kX)) ok = ok && readCoordinate(*t, p.x);
    if (const std::string_view* t = token(kY)) ok = ok && readCoordinate(*t, p.y);
    if (const std::string_view* t = token(kZ)) ok = ok && readCoordinate(*t, p.z);
    if (const std::string_view* t = token(kR)) ok = ok && readField16(*t, p.r);
    if (const std::string_view* t = token(kG)) ok = ok && readField16(*t, p.g);
    if (const std::string_view* t = token(kB)) ok = ok && readField16(*t, p.b);
    if (const std::string_view* t = token(kI)) ok = ok && readIntensity(*t, p.intensity);
    if (const std::string_view* t = token(kC)) ok = ok && readField16(*t, p.cls);
    if (ok)
        pt = p;
    return ok;
}
