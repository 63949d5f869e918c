#pragma once
// Outside files that are opened for reading whole must be regular files. A named pipe's open
// waits for a writer that may never come (on the GUI thread the window freezes for good), and
// a device never ends. A look at the path (stat) does not wait. Any thread.
#include <QString>

// True when the path names something that is there but is no regular file (after links): a
// pipe, a device, a socket, a folder. A missing path is not refused here: its open fails and
// says so.
bool isPresentButNotAFile(const QString& path);

// The message of such a refusal, the same for every reader: "Unable to open file: <path>\nIt
// is not a regular file (a pipe, a device or a folder)". Callers may add why they need a file.
QString notARegularFileText(const QString& path);
