#pragma once
// A look at a conversion's source before the job opens it. A source that is no regular file
// (a named pipe, a device) is refused: its open would wait for a writer that may never come,
// holding a conversion slot, and a cache needs a file it can read twice. The look itself (and
// one open) runs on a thread of its own, because on a network mount that does not answer even
// a look blocks; the job waits for it only until it is stopped. A look left waiting in the
// system is not joined: it owns nothing of the job, and ends when the system answers (or with
// the process). Used only inside this folder.
#include <QString>

#include <functional>

enum class SourceLook {
    Usable,     // a regular file (whether it opens is for the reader to say), or missing
    NotAFile,   // a pipe, a device, a folder
    Stopped,    // `stopped` answered true before the system did
};

SourceLook lookAtSource(const QString& path, const std::function<bool()>& stopped);
