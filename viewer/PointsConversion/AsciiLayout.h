#pragma once
// Field layouts of ASCII point files: which column holds X, Y, Z, R, G, B, I and C, from a
// layout string ("XYZIRGB", one letter per column, any other character a skipped column) or
// from the column count of the first line, and the parsing of one line by such a layout.
// Plain values, any thread.
#include "Common/BaseClass.h"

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
    using Tokens = std::array<std::string_view, 8>;
    // Only the first 8 columns of a line are read; a letter placed further never gets a value.
    static constexpr int kMaxColumns = 8;
    static constexpr int kMaxLayoutLength = 63;
    static constexpr int kMaxLineBytes = 1023;

    // Positions of X, Y, Z, R, G, B, I, C (0-based column, -1 when absent).
    std::array<int, 8> index{{0, 1, 2, 3, 4, 5, 6, 7}};
    // How many letters the layout named (0 when X, Y or Z is missing).
    int lettersFound = 0;

    // Sets the positions from a layout string (upper-cased, first occurrence counts, cut at
    // 63 characters). Returns the letters found (3..8); 0 for an empty string, or 0 with the
    // first missing of "X", "Y", "Z" in *missingLetter.
    int resolvePositionsByString(QString str, char* missingLetter = nullptr);
    // "XYZ", "XYZI", "XYZRGB", "XYZIRGB" by a first line's column count; "XYZ" otherwise.
    static QString layoutForColumns(int columns);

    // Splits a line at runs of blanks, commas, tabs and line feeds; at most 8 tokens are kept
    // (the rest of the line is ignored). Returns the number of tokens seen, up to 9.
    static int tokenize(const char* line, int length, Tokens& tokens);
    // Parses one line (without its line end). False when it is rejected: fewer than three
    // tokens, a token missing that a named letter needs, or a value that is no finite number
    // or lies outside its field (coordinates beyond 1e12, colours and classes outside
    // 0..65535 after truncation, intensities beyond the float range). `pt` keeps the class and intensity
    // of the previous line where the layout has no such column.
    bool parseLine(const char* line, int length, SAsciiPoint& pt) const;
    // The column names of a line that holds names only (a header such as "X,Y,Z" or
    // "\"Red\" \"Green\" ..."): its first 8 tokens without surrounding quotes; empty when
    // any of them is a number or the line is empty.
    static QStringList headerNames(const char* line, int length);
    // Fills the fields whose column is 0..7 from the tokens; others stay unchanged. False,
    // with `pt` unchanged, when a value is out of its range (see parseLine).
    bool stringsToData(const Tokens& tokens, SAsciiPoint& pt) const;
};
