#pragma once
// File-system helpers: clearing, removing and searching directories. All synchronous, in
// the calling thread; no shared state.
#include <QDir>
#include <QString>
#include <QStringList>

namespace DirectoryTools {

// Deletes every plain file directly inside `dir` whose name contains a dot ("*.*").
// Files without a dot and sub-directories stay.
void clearDirectory(const QString& dir);

// Deletes `dirName` with everything below it. False when it does not exist or when any
// entry cannot be removed; entries removed before the failure stay removed. Symbolic
// links are removed themselves, never followed.
bool removeDirectory(const QString& dirName);

// Full paths of all files (not directories) at any depth below `dir` whose name equals
// `fileName` ignoring case, in the order of the recursive iteration.
QStringList scanDirForFiles(const QDir& dir, const QString& fileName);

// Removes a directory tree that may lie in a directory shared with other users (such as
// /tmp): symbolic links are never followed, and nothing owned by another user is removed,
// nor is a directory that holds such an entry. A link at `path` itself is left alone.
// True when `path` no longer exists afterwards.
bool removeOwnedTree(const QString& path);

} // namespace DirectoryTools
