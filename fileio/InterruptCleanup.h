#pragma once
// Temporary files that must not outlive an interrupted program. Writers register the
// temporaries they create (a file, or every file of a folder whose name starts with a prefix)
// and drop them once renamed into place or removed. A program that installs the cleanup has
// SIGINT, SIGTERM and SIGHUP taken by one thread of its own, which removes every registered
// temporary and then ends the process by the same signal, as it would have ended without
// the cleanup. Registration is thread-safe and cheap; without install() it only records.
// Either install also ignores SIGXFSZ, so that a file-size limit fails a write (EFBIG), which
// the writer reports naming the file, instead of ending the program.
#include <cstdint>
#include <string>

namespace InterruptCleanup {

// For a program that starts no other programs: call first in main, before any other thread
// starts (threads inherit the blocked signals). A thread of its own waits for the signals and
// removes files and prefixes alike. Once per process; later calls of either do nothing.
void install();
// For a program that starts others (blocked signals would pass to them): handlers that remove
// the registered files (not prefixes) with async-signal-safe calls only, then end the process
// by the signal.
void installHandlers();
// With installHandlers(), for a program that asks before its work goes: the next SIGHUP or
// SIGTERM (a terminal closed, a logout) does not end the process but writes its number as one
// byte to `fd` (a non-blocking pipe the program watches), once; any signal after it ends the
// process as ever. -1 ends the deferral. Async-signal-safe in the handler.
void deferHangUp(int fd) noexcept;

// Registers a temporary and returns its ticket (never 0).
std::uint64_t addFile(std::string path);
// Makes a new file from a mkstemp pattern (its six X's are replaced in `pattern` by a random
// part of the writer's temporary names, fileio/detail/WriterNames.h) and registers
// it in one step, so that the cleanup finds either no file or a registered one: a signal
// between making and registering would leave the file behind. Returns the ticket and the open
// descriptor; 0 and -1 (errno set) when the file cannot be made, EINTR once an interrupt's
// cleanup has begun (the process is ending: nothing more is made for it to leave behind).
std::uint64_t createFile(std::string& pattern, int& fd);
// Every file of `folder` whose name starts with `prefix`.
std::uint64_t addPrefix(std::string folder, std::string prefix);
// Forgets a registration; 0 is ignored.
void remove(std::uint64_t ticket) noexcept;

// Removes what is registered now (what the signal thread does before the process ends).
void removeRegistered() noexcept;

// Holds one registration for its lifetime.
class Registration {
public:
    Registration() = default;
    explicit Registration(std::uint64_t ticket) : m_ticket(ticket) {}
    ~Registration() { remove(m_ticket); }
    Registration(Registration&& other) noexcept : m_ticket(other.m_ticket) { other.m_ticket = 0; }
    Registration& operator=(Registration&& other) noexcept
    {
        if (this != &other) {
            remove(m_ticket);
            m_ticket = other.m_ticket;
            other.m_ticket = 0;
        }
        return *this;
    }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;
    void release() noexcept
    {
        remove(m_ticket);
        m_ticket = 0;
    }

private:
    std::uint64_t m_ticket = 0;
};

} // namespace InterruptCleanup
