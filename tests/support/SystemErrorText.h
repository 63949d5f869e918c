#pragma once
// The system's text of an errno value in the language the process runs in (on a Polish desktop
// ENOENT is "Nie ma takiego pliku ani katalogu"): tests name a system error so, with the file
// the message names, never by its English wording. Any thread.
#include <QString>

#include <cstring>

namespace vxtest {

inline QString systemErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace vxtest
