#pragma once
// Whether a file can be read as a settings file (viewer.cfg, a project): a file of another
// kind opened as a project by mistake (a cloud, a note), a pipe or a device in its place,
// or a file larger than any project is never adopted, so nothing is ever saved into it.
// The whole file is looked at, never only its start. Any thread.
#include "Common/FileReplace.h"

#include <QString>

class SettingsCopy;

namespace SettingsFileCheck {

// Larger than any project: thousands of clouds, markers and views are a few megabytes. The
// writer never writes more (FileReplace::writeSettings).
inline constexpr qint64 kMaxSettingsFileBytes = FileReplace::kMaxSettingsBytes;

enum class Verdict {
    Missing,      // nothing there: loading applies the defaults, saving creates it
    Usable,       // a regular file of INI text
    NotAFile,     // a pipe, a device, a socket or a folder (after links): never opened
    OtherKind,    // a regular file that is no settings file, or larger than one can be
    AccessDenied, // a regular file that cannot be read
    NoScratch,    // read, but no scratch folder of the program could take the copy Qt reads
};

Verdict check(const QString& path);
// The same for a file already read (whose settings the caller goes on to use, so that what
// was checked is what is read).
Verdict check(const SettingsCopy& copy);

// True for an existing regular file that is no settings file: bytes that are no text
// anywhere in it (a NUL, a control character, a byte that is no UTF-8), lines that are no
// INI text, or more bytes than a settings file holds.
bool isOtherKind(const QString& path);

// Why `path` cannot be loaded ("Unable to read <file>: not a settings file", "...: not a
// regular file (a pipe, a device or a folder)", "...: access denied", or "...: the scratch
// folder <folder> cannot be written (<why>)"); empty when it can, or when it does not exist.
QString unreadableReason(const QString& path);
// The same for a verdict already found (with the copy's scratchProblem() for NoScratch).
QString unreadableReason(const QString& path, Verdict verdict, const QString& scratchProblem = QString());

} // namespace SettingsFileCheck
