#include "PointsConversion/AsciiLayout.h"

#include <charconv>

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

long toLong(std::string_view token)
{
    // "12.0" in an integer column reads as 12.
    return long(parseNumber<double>(token));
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
    stringsToData(tokens, pt);
    return true;
}

void AsciiLayout::stringsToData(const Tokens& tokens, SAsciiPoint& pt) const
{
    const auto token = [&](int field) -> const std::string_view* {
        const int column = index[size_t(field)];
        return (column >= 0 && column < kMaxColumns) ? &tokens[size_t(column)] : nullptr;
    };
    if (const std::string_view* t = token(kX)) pt.x = toDouble(*t);
    if (const std::string_view* t = token(kY)) pt.y = toDouble(*t);
    if (const std::string_view* t = token(kZ)) pt.z = toDouble(*t);
    if (const std::string_view* t = token(kR)) pt.r = quint16(toLong(*t));
    if (const std::string_view* t = token(kG)) pt.g = quint16(toLong(*t));
    if (const std::string_view* t = token(kB)) pt.b = quint16(toLong(*t));
    if (const std::string_view* t = token(kI)) pt.intensity = float(toDouble(*t));
    if (const std::string_view* t = token(kC)) pt.cls = quint16(toLong(*t));
}
