#pragma once
// The one way this folder's writers of cube and bucket files say that a QFile call failed:
// "<what>: <the system's reason>", thrown as a WriteError that carries the system's error
// number when the reason is the system's. Used only inside this folder.
#include "fileio/WriteError.h"

#include <QFile>
#include <QtGlobal>

#include <cerrno>
#include <cstring>
#include <string>

namespace FileFailure {

// Call at once after the failed call, before anything else may change errno.
[[noreturn]] inline void throwFor(const std::string& what, const QFile& file)
{
    const int error = errno;
    std::string reason = file.errorString().toStdString();
    // Qt says only "Unknown error" for a write the system took in part and then refused (a
    // full disk, a file-size limit): the system's reason is the one to name. Otherwise Qt's
    // words are the system's own when they are its text for errno: Qt's own English for a few
    // numbers (ENOSPC, EACCES...), the C library's in the user's language for the rest.
    int systemError = 0;
    if (error != 0
        && (reason == "Unknown error" || reason == qt_error_string(error).toStdString() || reason == std::strerror(error))) {
        reason = std::strerror(error);
        systemError = error;
    }
    throw WriteError(what + ": " + reason, systemError);
}

} // namespace FileFailure
