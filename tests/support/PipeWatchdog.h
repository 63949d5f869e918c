#pragma once
// A watchdog for the tests that put a named pipe where a program expects a file: a reader (or
// writer) that waits in the open of one of the pipes is let go, so that a test that fails ends
// instead of hanging, and the test is told. What it looks at is the state of the threads of
// this process and of the processes it started (and theirs), never a time: a code under test
// merely slow on a busy machine does not fire it, and a test may hold a pipe's other end
// itself (the process's own standard input made a pipe) without firing it either.
//
// A thread waits in the open of a named pipe when the kernel names that wait (wchan
// "wait_for_partner", or "fifo_open" where that is inlined); a kernel that names no waits is
// read by the system call the thread sleeps in: an open of a path that is one of the pipes
// (same device and inode; "/proc/self" read as the thread's own process).
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#if defined(QT_CORE_LIB)
#include <QFile>
#include <QStringList>
#endif

namespace vxtest {

class PipeOpenWaits {
public:
    explicit PipeOpenWaits(std::vector<std::string> pipes) : m_pipes(std::move(pipes)) {}

    // Whether a thread of this process or of one it started sleeps in the open of a pipe.
    bool anyWaiting() const
    {
        for (const pid_t pid : familyOf(::getpid())) {
            const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
            for (const std::string& tid : entries(tasks))
                if (waitsInPipeOpen(pid, tasks + '/' + tid))
                    return true;
        }
        return false;
    }

private:
    // Up to 4 KB of a /proc file.
    static std::string readSmall(const std::string& path)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return {};
        std::string text(4096, '\0');
        const ssize_t n = ::read(fd, text.data(), text.size());
        ::close(fd);
        text.resize(n > 0 ? std::size_t(n) : 0);
        while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
            text.pop_back();
        return text;
    }

    static std::vector<std::string> split(const std::string& text)
    {
        std::vector<std::string> words;
        std::size_t at = 0;
        while (at < text.size()) {
            const std::size_t end = text.find(' ', at);
            const std::size_t stop = end == std::string::npos ? text.size() : end;
            if (stop > at)
                words.push_back(text.substr(at, stop - at));
            at = stop + 1;
        }
        return words;
    }

    // The numbered entries of a /proc folder.
    static std::vector<std::string> entries(const std::string& folder)
    {
        std::vector<std::string> names;
        if (DIR* dir = ::opendir(folder.c_str())) {
            while (const dirent* e = ::readdir(dir))
                if (e->d_name[0] >= '0' && e->d_name[0] <= '9')
                    names.emplace_back(e->d_name);
            ::closedir(dir);
        }
        return names;
    }

    // The process and all it started: from each thread's "children" where the kernel lists
    // them, else from every process's parent.
    static std::vector<pid_t> familyOf(pid_t root)
    {
        std::vector<pid_t> family{root};
        struct stat st {};
        const std::string self = "/proc/" + std::to_string(root) + "/task/" + std::to_string(root) + "/children";
        if (::stat(self.c_str(), &st) == 0) {
            for (std::size_t at = 0; at < family.size(); ++at) {
                const std::string tasks = "/proc/" + std::to_string(family[at]) + "/task";
                for (const std::string& tid : entries(tasks))
                    for (const std::string& child : split(readSmall(tasks + '/' + tid + "/children")))
                        if (const pid_t pid = pid_t(std::atol(child.c_str())); pid > 0)
                            family.push_back(pid);
            }
            return family;
        }
        std::vector<std::pair<pid_t, pid_t>> links; // (pid, parent)
        for (const std::string& entry : entries("/proc")) {
            // "pid (name) state ppid ...": the name may hold anything but ends at the last ')'.
            const std::string stat = readSmall("/proc/" + entry + "/stat");
            const std::size_t close = stat.rfind(')');
            if (close == std::string::npos)
                continue;
            const std::vector<std::string> fields = split(stat.substr(close + 1));
            if (fields.size() > 1)
                links.emplace_back(pid_t(std::atol(entry.c_str())), pid_t(std::atol(fields[1].c_str())));
        }
        for (std::size_t at = 0; at < family.size(); ++at)
            for (const auto& [pid, parent] : links)
                if (parent == family[at] && pid != root)
                    family.push_back(pid);
        return family;
    }

    bool waitsInPipeOpen(pid_t pid, const std::string& task) const
    {
        const std::string wchan = readSmall(task + "/wchan");
        if (wchan == "wait_for_partner" || wchan == "fifo_open")
            return true;
        if (!wchan.empty() && wchan != "0")
            return false; // a named wait of another kind
        // No names: the system call the thread sleeps in, "number arg1 arg2 ...".
        const std::vector<std::string> call = split(readSmall(task + "/syscall"));
        if (call.size() < 3)
            return false; // running, or not ours to read
        const long number = std::strtol(call[0].c_str(), nullptr, 10);
        std::size_t pathArg = 0;
#if defined(__NR_open)
        if (number == __NR_open)
            pathArg = 1;
#endif
        if (number == __NR_openat)
            pathArg = 2;
#if defined(__NR_openat2)
        if (number == __NR_openat2)
            pathArg = 2;
#endif
        if (pathArg == 0)
            return false;
        const std::string process = "/proc/" + std::to_string(pid);
        const int memory = ::open((process + "/mem").c_str(), O_RDONLY | O_CLOEXEC);
        if (memory < 0)
            return false;
        std::string path(4096, '\0');
        const ssize_t n = ::pread(memory, path.data(), path.size(),
                                  off_t(std::strtoull(call[pathArg].c_str(), nullptr, 16)));
        ::close(memory);
        const std::size_t end = n > 0 ? path.find('\0') : std::string::npos;
        if (end == std::string::npos || end >= std::size_t(n))
            return false;
        path.resize(end);
        if (path.rfind("/proc/self/", 0) == 0)
            path.replace(0, 10, process);
        else if (path.empty() || path[0] != '/') {
            // Relative to the folder the call names: AT_FDCWD (-100) is the working folder.
            const int folder = pathArg == 1 ? AT_FDCWD : int(std::strtoull(call[1].c_str(), nullptr, 16));
            path = (folder == AT_FDCWD ? process + "/cwd/" : process + "/fd/" + std::to_string(folder) + '/') + path;
        }
        struct stat opened {};
        if (::stat(path.c_str(), &opened) != 0)
            return false;
        // The pipes as they stand now: a test may put one in a file's place while watched.
        for (const std::string& pipe : m_pipes) {
            struct stat watched {};
            if (::stat(pipe.c_str(), &watched) == 0 && opened.st_dev == watched.st_dev
                && opened.st_ino == watched.st_ino)
                return true;
        }
        return false;
    }

    const std::vector<std::string> m_pipes;
};

// While it lives, looks for a thread that waits in the open of a named pipe (PipeOpenWaits)
// and lets it go on: each of `pipes` is opened for writing and closed (a reader waiting goes
// on and reads an end of file), and held open for reading until the watchdog ends (a writer
// waiting goes on). fired() tells whether one waited.
class PipeWatchdog {
public:
    explicit PipeWatchdog(std::vector<std::string> pipes)
        : m_pipes(std::move(pipes)), m_waits(m_pipes), m_thread([this] { run(); })
    {
    }
#if defined(QT_CORE_LIB)
    explicit PipeWatchdog(const QStringList& pipes) : PipeWatchdog(encoded(pipes)) {}
#endif
    ~PipeWatchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_all();
        m_thread.join();
        for (const int fd : m_readers)
            ::close(fd);
    }
    PipeWatchdog(const PipeWatchdog&) = delete;
    PipeWatchdog& operator=(const PipeWatchdog&) = delete;

    bool fired() const { return m_fired; }

private:
#if defined(QT_CORE_LIB)
    static std::vector<std::string> encoded(const QStringList& pipes)
    {
        std::vector<std::string> names;
        for (const QString& pipe : pipes)
            names.push_back(QFile::encodeName(pipe).toStdString());
        return names;
    }
#endif

    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_done) {
            if (m_waits.anyWaiting()) {
                m_fired = true;
                release();
            }
            m_wake.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_done; });
        }
    }

    void release()
    {
        for (const std::string& pipe : m_pipes) {
            const int writer = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0)
                ::close(writer);
            if (!m_holding) {
                const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
                if (reader >= 0)
                    m_readers.push_back(reader);
            }
        }
        m_holding = true;
    }

    const std::vector<std::string> m_pipes;
    const PipeOpenWaits m_waits;
    std::vector<int> m_readers; // held from the first release to the end
    bool m_holding = false;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::atomic_bool m_fired{false};
    std::thread m_thread;
};

} // namespace vxtest
