#pragma once
// Replaces a file the user keeps (a project, viewer.cfg, a marker or layout file) so that a
// failed save leaves the earlier file byte for byte as it was and is never reported as done.
// The new content goes into a sibling temporary, each write, the fsync and the close are
// checked, and only then is the temporary renamed over the file.
//
// QSaveFile alone is not enough: when the disk fills up (ENOSPC, EFBIG past a size limit)
// in the middle of the last buffered write, Qt 6.4's commit() drops the error of that final
// flush and renames the truncated temporary over the user's file (QSettings writes through
// the same path). Temporaries are named "." + the file's name + ".save-" + six hex digits;
// those a killed save left are removed by the next save of the file once they are ten minutes
// old. Any thread; one call per file at a time.
#include <QByteArray>
#include <QString>

#include <functional>

class QSaveFile;
class QSettings;

namespace FileReplace {

// Writes `bytes` as the whole new content of `path` (a link to a regular file has its
// target replaced). A pipe, a device or a folder at `path` is never written over. On failure
// `error` (when given) gets the reason, for the user ("No space left on device"), and `path`
// is untouched.
bool writeBytes(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// The same for an INI file written with QSettings: `write` is run on a QSettings of a copy
// of the current file (keys it does not write again stay, as with QSettings on the file
// itself). The copy is read back whole before it replaces `path`: a file that does not hold
// every key and value just written (cut short by a full disk) never replaces it.
bool writeSettings(const QString& path, const std::function<void(QSettings&)>& write, QString* error = nullptr);

// QSaveFile::commit() for files written through QSaveFile (caches, exports, pictures): the
// buffered tail is flushed and checked first, so a file cut short by a full disk is never
// renamed over the target nor reported as written. False (with the reason in the file's
// errorString()) when any byte could not be written; the temporary then goes with `file`.
bool commit(QSaveFile& file);

} // namespace FileReplace
