#pragma once
// A TCP port on 127.0.0.1 that counts who connects to it: the proof that a reader made no
// connection. Each connection is closed at once, so a client that did connect fails fast
// instead of waiting for an answer. It listens only while it lives, on a thread of its own
// that wakes every 50 ms to see whether it must stop. Any port the system gives.
#include "support/LoopbackSocket.h"

#include <poll.h>

#include <atomic>
#include <thread>

class WatchedPort {
public:
    WatchedPort()
    {
        int port = 0;
        m_fd = boundLoopbackSocket(port);
        if (m_fd < 0 || ::listen(m_fd, 16) != 0)
            return;
        m_port = port;
        m_thread = std::thread([this] { serve(); });
    }
    ~WatchedPort()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            ::close(m_fd);
    }
    WatchedPort(const WatchedPort&) = delete;
    WatchedPort& operator=(const WatchedPort&) = delete;

    // 0 when no port could be had.
    int port() const { return m_port; }
    int connections() const { return m_connections; }

private:
    void serve()
    {
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0) {
                const int client = ::accept(m_fd, nullptr, nullptr);
                if (client >= 0) {
                    ++m_connections;
                    ::close(client);
                }
            }
        }
    }

    int m_fd = -1;
    int m_port = 0;
    std::atomic<int> m_connections{0};
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
