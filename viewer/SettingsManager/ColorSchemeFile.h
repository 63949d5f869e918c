#pragma once
// Reading colour-scheme files (".cls"): one palette entry a line, fields separated by
// single blanks: name, index, red, green, blue, an optional "V"/"X" visibility mark and an
// optional value in the C locale. The entry's position in the file is its index; the
// index field is ignored. Any thread (plain file reading and writing, no shared state).
#include "Common/BaseClass.h"
#include "Common/StartupFile.h"

#include <QString>
#include <QVector>

namespace ColorSchemeFile {

// A palette is a line a colour: some hundred lines. A larger file, or a pipe or a device in
// a scheme's place, is never read.
inline constexpr qint64 kMaxSchemeFileBytes = 4 * 1024 * 1024;

struct ReadResult {
    colorEntries entries;
    bool conversionError = false; // some value field was no number (its value reads as 0)
    bool opened = false;          // false: the file could not be opened (entries empty)
    StartupFile::Outcome outcome = StartupFile::Outcome::Missing;
    QString problem;              // why it was not read (StartupFile::Content::problem)
};

// One line, already stripped of its line end. False for a line of fewer than five fields
// (an empty last line of a hand-edited file, for example), which is skipped.
bool parseLine(const QString& line, colorEntry& entry, bool& conversionError);

// The whole file; a file that cannot be opened, is no regular file or is larger than
// kMaxSchemeFileBytes gives an empty palette.
ReadResult read(const QString& path);

// One entry as a line of the file, its position as the index field. A blank in the name
// is written as "_": the readers split at blanks, so "Low vegetation" would read back as
// the name "Low" with every later field shifted.
QString formatLine(const colorEntry& entry, int index);

// Writes the palette whole to a temporary beside `path` and renames it over the file, so
// that a failed write leaves an earlier file as it was. False with `error` naming the
// file and the problem when it cannot be written. `indexFields` gives each line's index
// field (a class scheme writes its class numbers there); empty: the entries' positions.
bool write(const QString& path, const colorEntries& entries, QString& error,
           const QVector<int>& indexFields = {});

} // namespace ColorSchemeFile
