#pragma once
// A port on 127.0.0.1 that ends the run on the first connection to it: the fuzz target names
// it in the documents it hands the reader (and as the endpoint of GDAL's cloud file systems),
// so a reader that connects anywhere a document says is a finding, with the input that did it.
// One per process, for the life of the process; its thread waits in accept(). For targets
// that link GDAL.
#include <cpl_conv.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>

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

    // The bytes of an input with each "PORT" in them made the trap's port.
    std::string aimed(std::string bytes) const
    {
        const std::string port = std::to_string(m_port);
        for (std::size_t at = bytes.find("PORT"); at != std::string::npos; at = bytes.find("PORT", at + port.size()))
            bytes.replace(at, 4, port);
        return bytes;
    }

    // Makes the trap the endpoint of every cloud file system of GDAL's, unsigned, so that a
    // name of theirs in an input would reach it.
    void aimCloudFileSystems() const
    {
        const std::string trap = address();
        const std::pair<const char*, std::string> endpoints[] = {
            {"AWS_S3_ENDPOINT", trap},
            {"AWS_HTTPS", "NO"},
            {"AWS_VIRTUAL_HOSTING", "FALSE"},
            {"AWS_NO_SIGN_REQUEST", "YES"},
            {"CPL_GS_ENDPOINT", "http://" + trap + "/"},
            {"GS_NO_SIGN_REQUEST", "YES"},
            {"AZURE_STORAGE_CONNECTION_STRING",
             "DefaultEndpointsProtocol=http;AccountName=a;AccountKey=a2V5;BlobEndpoint=http://" + trap + "/a"},
            {"OSS_ENDPOINT", trap},
            {"OSS_HTTPS", "NO"},
            {"OSS_VIRTUAL_HOSTING", "FALSE"},
            {"SWIFT_STORAGE_URL", "http://" + trap + "/v1/AUTH_a"},
            {"SWIFT_AUTH_TOKEN", "token"},
        };
        for (const auto& [key, value] : endpoints)
            CPLSetConfigOption(key, value.c_str());
    }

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
