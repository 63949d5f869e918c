/*
 * Turns a layout string into column positions and uses them to read text lines into points.
 * resolvePositionsByString fills index and lettersFound, which parseLine then relies on; the
 * static helpers need no layout.
 */
#include "PointsConversion/AsciiLayout.h"

#include "Common/TextColumnHeader.h"

#include <algorithm>
#include <vector>

namespace {
// The order is shared with the enum below and with the slots of index, so all three must change
// together.
constexpr char kLetters[8] = {'X', 'Y', 'Z', 'R', 'G', 'B', 'I', 'C'};
enum { kX, kY, kZ, kR, kG, kB, kI, kC };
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
            // lettersFound is still 0 here although index is already overwritten.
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
    return TextPointLine::tokenize(line, line + length, tokens);
}

QStringList AsciiLayout::headerNames(const char* line, int length)
{
    Tokens tokens;
    // tokenize may report 9 while only 8 tokens are kept; the clamp keeps the range inside them.
    const int count = std::min(tokenize(line, length, tokens), kMaxColumns);
    return TextColumnHeader::namesOf(std::vector<std::string_view>(tokens.begin(), tokens.begin() + count));
}

TextPointLine::SRejected AsciiLayout::parseLine(const char* line, int length, SAsciiPoint& pt) const
{
    using TextPointLine::Rejection;
    Tokens tokens;
    const int count = tokenize(line, length, tokens);
    if (count == 0)
        return {Rejection::Empty};
    if (count < 3)
        return {Rejection::Columns};
    // Token k (1-based, 4..8) missing rejects the line when the layout named more than k-1
    // letters; otherwise the missing token reads as 0.
    for (int k = 4; k <= kMaxColumns; ++k) {
        // With "XYZRGB" six letters are named, so a line of five tokens fails at k = 6.
        if (count < k && lettersFound > k - 1)
            return {Rejection::Columns};
    }
    // Values are read into a copy seeded from pt, so a rejected line leaves pt untouched.
    TextPointLine::SValues v;
    v.x = pt.x;
    v.y = pt.y;
    v.z = pt.z;
    v.red = pt.r;
    v.green = pt.g;
    v.blue = pt.b;
    v.intensity = pt.intensity;
    v.cls = pt.cls;
    const TextPointLine::SRejected rejected = TextPointLine::read(tokens, index, v);
    if (rejected.why != Rejection::None)
        return rejected;
    pt.x = v.x;
    pt.y = v.y;
    pt.z = v.z;
    pt.r = v.red;
    pt.g = v.green;
    pt.b = v.blue;
    pt.intensity = float(v.intensity);
    pt.cls = v.cls;
    return rejected;
}
