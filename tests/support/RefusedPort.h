#pragma once
// A TCP port on 127.0.0.1 that refuses every connection and that no other test can take while
// it lives: a socket bound to it that never listens. (A port a probe listened on and gave back
// may be handed to a test running beside this one before the refusal is tried.)
#include "support/LoopbackSocket.h"

class RefusedPort {
public:
    RefusedPort() : m_fd(boundLoopbackSocket(m_port)) {}
    ~RefusedPort()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    RefusedPort(const RefusedPort&) = delete;
    RefusedPort& operator=(const RefusedPort&) = delete;

    // 0 when no port could be had.
    int port() const { return m_port; }

private:
    int m_port = 0;
    int m_fd = -1;
};
