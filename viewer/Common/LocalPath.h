#pragma once
// A file's name as the system holds it (bytes) and as the program holds it (a QString): the
// one conversion between the two, for every name the program opens, writes, lists or is
// given. Qt 6 takes every name as UTF-8 (QFile::encodeName), so a name the desktop wrote in its
// own 8-bit encoding (a de_DE.ISO-8859-1 desktop's "Ölçüm/maß.las", a ja_JP.EUC-JP one's
// "測量.las") would lose its bytes and name no file. Here a byte that is no part of UTF-8 is
// kept as the character U+DC00 + byte (a lone low surrogate, which no UTF-8 name holds), so
// that toBytes(fromBytes(b)) == b for any bytes: a name from the command line or from a folder
// opens what it names. Such a name is shown in the desktop's own encoding (shown()). Qt's own
// file classes (QFile, QFileInfo, QDir) still take names as UTF-8: what opens or looks at a
// file goes through these bytes (RegularFile, InputFile, exists()). Plain functions, any thread.
#include <QByteArray>
#include <QString>

#include <optional>
#include <utility>

namespace LocalPath {

QByteArray toBytes(const QString& name);
QString fromBytes(const QByteArray& bytes);

// The name for a message: bytes kept of another encoding decoded in the desktop's own
// ("Ölçüm/maß.las"); the name itself when it holds none.
QString shown(const QString& name);

// A line for the terminal, in the desktop's encoding: the bytes of a name kept as they are,
// every other character converted (one the encoding lacks as near as it has, else "?").
QByteArray forTerminal(const QString& text);

// Why a name is no file the program can open, for a message: lostText() for a name that lost
// its characters, "<shown name>: no such file" otherwise.
QString missingText(const QString& name);

// How the desktop writes names: the character set of the user's LC_CTYPE as the C library
// names it ("ISO-8859-1", "EUC-JP", "UTF-8"), whatever the program set for itself.
QString desktopEncoding();

// Whether the name lost characters before it reached the program: Qt puts U+FFFD for bytes
// that are no UTF-8 (a name Qt's file dialog listed, Qt's own copy of the arguments).
bool isLost(const QString& name);
// Why such a name cannot be opened, naming the encoding: "“�l��m.las”: the name is written
// in ISO-8859-1, the desktop's encoding, and reached the program without its characters; it
// cannot be opened by this name. Name it on the command line, or rename it in UTF-8."
QString lostText(const QString& name);

// Whether the name names something there (after links), by its bytes; a resource of the
// program's (":/...") by Qt.
bool exists(const QString& name);
// Whether the name names a regular file (after links), by its bytes (QFileInfo::isFile()
// loses them).
bool isFile(const QString& name);
// The name made absolute against the working folder and cleaned ("a/../b" is "b"), its kept
// bytes kept, the working folder's too (QFileInfo::absoluteFilePath() and absolutePath() lose
// both: they go through Qt's UTF-8 form of the name).
QString absolute(const QString& name);
// The folder that holds the name, absolute() ("/" for a name in the root), its kept bytes
// kept: what QFileInfo(name).absolutePath() would be if it kept them.
QString folderOf(const QString& name);
// The absolute name without links, "." or ".." (realpath), by its bytes; empty when the name
// names nothing there.
QString canonical(const QString& name);

// What the name leads to (after links), by its bytes: its device and inode, the same for every
// spelling of one file ("./", "sub/..", a link, a hard link); none when it names nothing there.
using FileIdentity = std::pair<quint64, quint64>;
std::optional<FileIdentity> identity(const QString& name);

} // namespace LocalPath
