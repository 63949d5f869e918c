#pragma once
// The list of files a server download delivered (a ".prehdr" file beside the downloads):
// a QStringList in a QDataStream of version Qt_4_8, big-endian: the entry count, then each
// entry as its byte length (0xFFFFFFFF for a null text) and its UTF-16 code units. The
// server binding writes one per finished download; the download's conversion reads it and
// merges the cube files it names. The download's name comes from the plug-in, so only a
// plain file name is used as a path. Any thread.
#include <QString>
#include <QStringList>

namespace ServerDownloadList {

// A name usable as the last part of a path in the download folder: not empty, no "/" or
// "\", not "." or "..", no drive ("c:") and no control characters.
bool isSafeName(const QString& name);

// downloadDir + name + ".prehdr"; throws std::runtime_error when the name is not safe.
QString listPath(const QString& downloadDir, const QString& name);

// Writes the list through a temporary renamed over the file; throws std::runtime_error
// naming the file when it cannot be written (an earlier file is then left as it was).
void write(const QString& path, const QStringList& entries);

// Throws std::runtime_error naming the file when it cannot be read or its counts and lengths
// do not fit the bytes it holds.
QStringList read(const QString& path);

} // namespace ServerDownloadList
