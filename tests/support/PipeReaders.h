#pragma once
// Counts whoever opens a named pipe (which stays while this lives) for reading, and lets each go at once: a
// thread of its own waits in the pipe's open for writing, which returns as a reader comes, and
// closes it again (the reader reads the end of the file). The open is the event waited for:
// nothing polls. Going, it opens the pipe for reading itself to end that wait.
#include "Common/LocalPath.h"

#include <QString>

#include <atomic>
#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

class PipeReaders {
public:
    explicit PipeReaders(const QString& path) : m_path(LocalPath::toBytes(path))
    {
        m_thread = std::thread([this] {
            for (;;) {
                const int fd = ::open(m_path.constData(), O_WRONLY | O_CLOEXEC);
                if (fd < 0 && errno == EINTR)
                    continue;
                if (fd < 0)
                    return;
                // Counted before the reader can read the end: its read waits for this close.
                if (!m_stop)
                    ++m_readers;
                ::close(fd);
                if (m_stop)
                    return;
            }
        });
    }
    ~PipeReaders()
    {
        m_stop = true;
        const int self = ::open(m_path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        m_thread.join();
        if (self >= 0)
            ::close(self);
    }
    PipeReaders(const PipeReaders&) = delete;
    PipeReaders& operator=(const PipeReaders&) = delete;

    int readers() const { return m_readers; }

private:
    QByteArray m_path;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_readers{0};
    std::thread m_thread;
};
