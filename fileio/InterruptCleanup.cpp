#include "fileio/InterruptCleanup.h"
#include "fileio/detail/WriterNames.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace {

struct Entry {
    std::string folder; // empty for a single file
    std::string name;   // the file's path, or the prefix of names in `folder`
    int slot = -1;      // the file's place in g_slots, when it has one
};

// The files again, where a signal handler may read them: no lock, no allocation.
constexpr int kSlots = 128;
constexpr std::size_t kPathBytes = 4096;
enum SlotState : int { kFree = 0, kFilling = 1, kReady = 2 };
struct Slot {
    std::atomic<int> state{kFree};
    char path[kPathBytes] = {};
};
// Zero at load, with nothing to run at start-up: a slot's page is touched when it is first used.
constinit Slot g_slots[kSlots];

std::mutex g_mutex;
std::map<std::uint64_t, Entry> g_entries;
std::uint64_t g_next = 0;
std::atomic<bool> g_installed{false};
// Set once a signal's cleanup has begun: from then on no temporary is made, so none appears
// between the removal and the end of the process. g_creating counts the makings under way,
// which the cleanup waits for (each is quick) before it removes what they registered.
std::atomic<bool> g_ending{false};
std::atomic<int> g_creating{0};

int claimSlot(const std::string& path)
{
    if (path.size() >= kPathBytes)
        return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (g_slots[i].state.compare_exchange_strong(expected, kFilling)) {
            path.copy(g_slots[i].path, path.size());
            g_slots[i].path[path.size()] = '\0';
            g_slots[i].state.store(kReady);
            return i;
        }
    }
    return -1; // full: the signal thread still has the entry
}

std::uint64_t add(Entry entry)
{
    if (entry.folder.empty())
        entry.slot = claimSlot(entry.name);
    std::lock_guard lock(g_mutex);
    const std::uint64_t ticket = ++g_next;
    g_entries.emplace(ticket, std::move(entry));
    return ticket;
}

void endBySignal(int signal)
{
    std::signal(signal, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    raise(signal);
    _exit(128 + signal); // not reached
}

// Marks the cleanup begun and waits until no temporary is being made. Async-signal-safe: a
// thread making one has the signals blocked, so this never waits for its own thread.
void beginEnding()
{
    g_ending.store(true);
    while (g_creating.load() > 0) {
    }
}

// deferHangUp(): where the first hang-up goes instead of ending the process.
std::atomic<int> g_hangUpFd{-1};
std::atomic<bool> g_hangUpDeferred{false};

void onSignal(int signal)
{
    if (signal == SIGHUP || signal == SIGTERM) {
        const int fd = g_hangUpFd.load();
        if (fd >= 0 && !g_hangUpDeferred.exchange(true)) {
            const char byte = char(signal);
            if (::write(fd, &byte, 1) == 1)
                return;
        }
    }
    beginEnding();
    for (Slot& slot : g_slots)
        if (slot.state.load() == kReady)
            ::unlink(slot.path);
    endBySignal(signal);
}

sigset_t cleanupSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

void waitForSignal()
{
    const sigset_t set = cleanupSignals();
    int signal = 0;
    while (sigwait(&set, &signal) != 0) {
    }
    beginEnding();
    InterruptCleanup::removeRegistered();
    // End as the signal would have ended the process: default action, delivered here.
    endBySignal(signal);
}

// A file-size limit (ulimit -f) otherwise ends the process at the write that passes it, with
// the user's unsaved work; ignored, the write fails with EFBIG and the writer says so, naming
// the file, as it does for a full disk.
void ignoreFileSizeSignal()
{
    std::signal(SIGXFSZ, SIG_IGN);
}

} // namespace

namespace InterruptCleanup {

void install()
{
    ignoreFileSizeSignal();
    if (g_installed.exchange(true))
        return;
    const sigset_t set = cleanupSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::thread(waitForSignal).detach();
}

void installHandlers()
{
    ignoreFileSizeSignal();
    if (g_installed.exchange(true))
        return;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

void deferHangUp(int fd) noexcept
{
    g_hangUpDeferred = false;
    g_hangUpFd = fd;
}

std::uint64_t addFile(std::string path)
{
    return add({std::string(), std::move(path)});
}

std::uint64_t createFile(std::string& pattern, int& fd)
{
    // The signals wait while this thread makes and registers the file, so that a handler never
    // runs here between the two; a cleanup begun elsewhere waits for the making to end.
    const sigset_t signals = cleanupSignals();
    sigset_t previous;
    pthread_sigmask(SIG_BLOCK, &signals, &previous);
    ++g_creating;
    std::uint64_t ticket = 0;
    if (g_ending.load()) {
        fd = -1;
        errno = EINTR;
    } else {
        Entry entry;
        std::lock_guard lock(g_mutex); // the cleanup thread's removal waits for the registration
        // Made only under a name of the writer's exact pattern (mkstemp's names need not be),
        // exclusively, and never inherited by a program we start.
        fd = -1;
        if (fileio::detail::makeUnderTemporaryName(pattern, [&fd](const std::string& name) {
                fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
                return fd >= 0;
            })) {
            entry.name = pattern;
            entry.slot = claimSlot(entry.name);
            ticket = ++g_next;
            g_entries.emplace(ticket, std::move(entry));
        }
    }
    const int error = errno;
    --g_creating;
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = error;
    return ticket;
}

std::uint64_t addPrefix(std::string folder, std::string prefix)
{
    return add({folder.empty() ? std::string(1, '.') : std::move(folder), std::move(prefix)});
}

void remove(std::uint64_t ticket) noexcept
{
    if (ticket == 0)
        return;
    std::lock_guard lock(g_mutex);
    const auto it = g_entries.find(ticket);
    if (it == g_entries.end())
        return;
    if (it->second.slot >= 0)
        g_slots[it->second.slot].state.store(kFree);
    g_entries.erase(it);
}

void removeRegistered() noexcept
{
    std::lock_guard lock(g_mutex);
    for (const auto& [ticket, entry] : g_entries) {
        if (entry.folder.empty()) {
            ::unlink(entry.name.c_str());
            continue;
        }
        std::error_code ec;
        for (std::filesystem::directory_iterator it(entry.folder, ec), end; !ec && it != end;
             it.increment(ec)) {
            if (it->path().filename().string().rfind(entry.name, 0) == 0)
                ::unlink(it->path().c_str());
        }
    }
}

} // namespace InterruptCleanup
