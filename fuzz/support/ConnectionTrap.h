#pragma once
// A port on 127.0.0.1 that ends the run on the first connection to it: the fuzz target names
// it in the documents it hands the reader (and as the endpoint of GDAL's cloud file systems),
// so a reader that connects anywhere a document says is a finding, with the input that did it.
// One per process, for the life of the process; its thread waits in accept().
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace vxfuzz {

class ConnectionTrap {
public:
    // The process's trap, listening from the first call on.
    static const ConnectionTrap& instance()
    {
        // Never destroyed: its thread waits until the process ends.
        static const ConnectionTrap* trap = new ConnectionTrap;
        return *trap;
    }

    int port() const { return m_port; }
    // "127.0.0.1:<port>"
    std::string address() const { return "127.0.0.1:" + std::to_string(m_port); }

private:
    ConnectionTrap()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0
            || ::listen(fd, 16) != 0 || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            std::fprintf(stderr, "ConnectionTrap: no port to listen on\n");
            std::abort();
        }
        m_port = ntohs(address.sin_port);
        std::fprintf(stderr, "ConnectionTrap: any connection to 127.0.0.1:%d ends the run\n", m_port);
        std::thread([fd] {
            for (;;) {
                if (::accept(fd, nullptr, nullptr) >= 0) {
                    std::fprintf(stderr, "ConnectionTrap: the reader connected to 127.0.0.1 as an input told it\n");
                    std::abort();
                }
            }
        }).detach();
    }

    int m_port = 0;
};

} // namespace vxfuzz
