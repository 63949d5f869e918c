#pragma once
// Which entries of a folder were opened, by anyone and even for an instant: the kernel's open
// notices (inotify) for the folder. A notice is queued by the open itself, so once the code
// under test has returned, names() holds every open it made there; no thread polls and no wait
// is needed. For what a test puts where a file should be (a pipe, a device node) and a reader
// must refuse without opening. Plain C++.
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace vxtest {

class OpenedFiles {
public:
    explicit OpenedFiles(const std::string& folder) : m_fd(::inotify_init1(IN_CLOEXEC | IN_NONBLOCK))
    {
        m_watching = m_fd >= 0 && ::inotify_add_watch(m_fd, folder.c_str(), IN_OPEN) >= 0;
    }
    ~OpenedFiles()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    OpenedFiles(const OpenedFiles&) = delete;
    OpenedFiles& operator=(const OpenedFiles&) = delete;

    // False when this system gave no watch (the test should say so and stop).
    bool watching() const { return m_watching; }

    // The names opened since the watch began or the last call, once per open, in order. An
    // overflow of the kernel's queue shows as "(notices lost)": a test must not take it as
    // "nothing opened". Opens of the folder itself are left out.
    std::vector<std::string> names()
    {
        std::vector<std::string> found;
        alignas(inotify_event) char buffer[16 * 1024];
        for (;;) {
            const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return found; // EAGAIN: nothing more queued
            for (std::size_t at = 0; at + sizeof(inotify_event) <= std::size_t(n);) {
                inotify_event event;
                std::memcpy(&event, buffer + at, sizeof event);
                if (event.mask & IN_Q_OVERFLOW)
                    found.emplace_back("(notices lost)");
                else if (event.len > 0)
                    found.emplace_back(buffer + at + sizeof(inotify_event)); // NUL-padded
                at += sizeof(inotify_event) + event.len;
            }
        }
    }

private:
    int m_fd;
    bool m_watching = false;
};

} // namespace vxtest
