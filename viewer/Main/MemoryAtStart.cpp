/*
 * Reads the address-space limit of the process and derives from it the thread settings, the buffer
 * size and the texts for the user. Each function asks for the limit anew, so they share no state.
 * Without a limit, fitToLimit changes nothing, shortage is empty and viewBufferBytes gives 0.
 */
#include "Main/MemoryAtStart.h"

#include <QCoreApplication>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <thread>

#include <malloc.h>
#include <sys/resource.h>

namespace {

// The address space this session allows, in bytes; none when it is not limited.
bool limit(std::uint64_t& bytes)
{
    rlimit r{};
    // A failed query counts as no limit, and bytes is then left untouched.
    if (::getrlimit(RLIMIT_AS, &r) != 0 || r.rlim_cur == RLIM_INFINITY)
        return false;
    bytes = std::uint64_t(r.rlim_cur);
    return true;
}

QString megabytes(std::uint64_t bytes)
{
    return QString::number(bytes >> 20);
}

} // namespace

namespace MemoryAtStart {

int softwareDrawingThreads(std::uint64_t bytes, int cores)
{
    // The shift divides by 256 MB: 2 GB gives 8, which 4 cores cut to 4, and 200 MB gives 0,
    // raised to 1. The inner max keeps the upper bound at 1 when the number of cores is reported
    // as 0.
    return int(std::clamp<std::uint64_t>(bytes >> 28, 1, std::uint64_t(std::max(cores, 1))));
}

void fitToLimit() noexcept
{
    std::uint64_t bytes = 0;
    if (!limit(bytes))
        return;
    ::mallopt(M_ARENA_MAX, 2);
    if (!std::getenv("LP_NUM_THREADS")) {
        const int threads = softwareDrawingThreads(bytes, int(std::thread::hardware_concurrency()));
        char text[16];
        // to_chars writes no terminator, so one byte of the buffer is held back for it.
        const auto end = std::to_chars(text, text + sizeof text - 1, threads).ptr;
        *end = '\0';
        ::setenv("LP_NUM_THREADS", text, 0);
    }
}

QString shortage()
{
    std::uint64_t bytes = 0;
    if (!limit(bytes) || bytes >= kLeastBytes)
        return {};
    return QCoreApplication::translate("MemoryAtStart",
                                       "Not enough memory to start Vexal Viewer: this session allows the program "
                                       "%1 MB of memory (ulimit -v), and it needs at least %2 MB. Raise the limit, "
                                       "or start it where more memory is allowed.")
        .arg(megabytes(bytes), megabytes(kLeastBytes));
}

std::uint64_t viewBufferBytes()
{
    std::uint64_t bytes = 0;
    // A limit of 2 GB gives 64 MB. The minimum of 1 keeps a tiny limit from giving 0, which means
    // unlimited.
    return limit(bytes) ? std::max<std::uint64_t>(bytes / 32, 1) : 0;
}

QString outOfMemoryText()
{
    std::uint64_t bytes = 0;
    // Without a limit this stays empty and %1 vanishes from the sentence.
    const QString allowed = limit(bytes)
        ? QCoreApplication::translate("MemoryAtStart", " (this session allows the program %1 MB, ulimit -v)")
              .arg(megabytes(bytes))
        : QString();
    return QCoreApplication::translate("MemoryAtStart",
                                       "Vexal Viewer ran out of memory%1. Close other programs or open fewer clouds "
                                       "at once, and start it again.")
        .arg(allowed);
}

} // namespace MemoryAtStart
