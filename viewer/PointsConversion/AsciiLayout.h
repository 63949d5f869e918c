#pragma once
// Field layouts of ASCII point files: which column holds X, Y, Z, R, G, B, I and C, from a
// layout string ("XYZIRGB", one letter per column, any other character a skipped column) or
// from the column count of the first line, and the reading of one line by such a layout
// (its tokens and values by the rule every text point reader shares, TextPointLine).
// Plain values, any thread.
#include "Common/BaseClass.h"
#include "Common/TextPointLine.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <string_view>

struct SAsciiPoint {
    double x = 0.0, y = 0.0, z = 0.0;
    quint16 r = 0, g = 0, b = 0;
    float intensity = 0.0f;
    quint16 cls = 0;
};

class AsciiLayout {
public:
    using Tokens = TextPointLine::Tokens;
    // Only the first 8 columns of a line are read; a letter placed further never gets a value.
    static constexpr int kMaxColumns = TextPointLine::kMaxColumns;
    static constexpr int kMaxLayoutLength = 63;
    static constexpr int kMaxLineBytes = TextPointLine::kMaxLineBytes;

    // Positions of X, Y, Z, R, G, B, I, C (0-based column, -1 when absent).
    TextPointLine::Columns index{{0, 1, 2, 3, 4, 5, 6, 7}};
    // How many letters the layout named (0 when X, Y or Z is missing).
    int lettersFound = 0;

    // Sets the positions from a layout string (upper-cased, first occurrence counts, cut at
    // 63 characters). Returns the letters found (3..8); 0 for an empty string, or 0 with the
    // first missing of "X", "Y", "Z" in *missingLetter.
    int resolvePositionsByString(QString str, char* missingLetter = nullptr);
    // "XYZ", "XYZI", "XYZRGB", "XYZIRGB" by a first line's column count; "XYZ" otherwise.
    static QString layoutForColumns(int columns);

    // The tokens of a line as TextPointLine splits it; at most 8 are kept. Returns the number
    // of tokens seen, up to 9.
    static int tokenize(const char* line, int length, Tokens& tokens);
    // Parses one line (without its line end) by the values rule of TextPointLine. Rejected
    // (why != None): no token, fewer than three, a token missing that a named letter needs, or
    // a field's token that is no number or a value its field cannot hold. `pt` keeps the class
    // and intensity of the previous point where the layout has no such column, and is left as
    // it was by a rejected line.
    TextPointLine::SRejected parseLine(const char* line, int length, SAsciiPoint& pt) const;
    // The column names of a line that holds names only (a header such as "X,Y,Z" or
    // "\"Red\" \"Green\" ..."): its first 8 tokens without surrounding quotes; empty when
    // any of them is a number or the line is empty.
    static QStringList headerNames(const char* line, int length);
};
