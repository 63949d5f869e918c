#include "las/LasInputFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

LasInputFile::LasInputFile(std::string path)
    : m_path(std::move(path))
{
    m_fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        throw std::runtime_error("LasInputFile::LasInputFile - " + m_path + ": cannot open ("
                                 + std::strerror(errno) + ")");
    struct stat st {};
    if (::fstat(m_fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(m_fd);
        m_fd = -1;
        throw std::runtime_error("LasInputFile::LasInputFile - " + m_path + ": not a regular file");
    }
    m_size = std::uint64_t(st.st_size);
}

LasInputFile::~LasInputFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

std::size_t LasInputFile::readSomeAt(std::uint64_t offset, void* dest, std::size_t size) const
{
    auto* out = static_cast<char*>(dest);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pread(m_fd, out + done, size - done, off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error("LasInputFile::readAt - " + m_path + ": read error at byte "
                                     + std::to_string(offset + done) + " (" + std::strerror(errno) + ")");
        }
        if (n == 0)
            break;
        done += std::size_t(n);
    }
    return done;
}

void LasInputFile::readAt(std::uint64_t offset, void* dest, std::size_t size, const char* what) const
{
    const std::size_t got = readSomeAt(offset, dest, size);
    if (got != size)
        throw std::runtime_error("LasInputFile::readAt - " + m_path + ": truncated " + what + ": "
                                 + std::to_string(size) + " bytes needed at byte " + std::to_string(offset)
                                 + ", the file has " + std::to_string(m_size));
}

void LasInputFile::adviseSequential() const
{
    ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}
