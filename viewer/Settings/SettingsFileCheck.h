#pragma once
// Whether a file can be read as a settings file (viewer.cfg, a project): a file of another
// kind opened as a project by mistake (a cloud, a note) is never adopted, so nothing is ever
// saved into it. Any thread.
#include <QString>

namespace SettingsFileCheck {

// True for an existing file that is no settings file: binary bytes, or lines that are no
// INI text.
bool isOtherKind(const QString& path);

// Why `path` cannot be loaded ("Unable to read <file>: not a settings file", or "access
// denied"); empty when it can, or when it does not exist.
QString unreadableReason(const QString& path);

} // namespace SettingsFileCheck
