#include "fileio/InputFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

InputFile InputFile::open(const std::string& path, std::uint64_t maxBytes) noexcept
{
    InputFile file;
    file.m_maxBytes = maxBytes;
    // What the path already shows to be no regular file is refused without an open: a writer
    // waiting at a pipe is not let go by us, and a device is not touched. What is opened below
    // is still judged by its descriptor, for whatever is swapped in after this look.
    struct stat named {};
    if (::stat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
        file.m_status = Status::NotAFile;
        return file;
    }
    // O_NONBLOCK: the open of a pipe returns at once instead of waiting for a writer; it is
    // then refused by what fstat says of the descriptor, never read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        file.m_error = errno;
        file.m_status = (errno == ENOENT || errno == ENOTDIR) ? Status::Missing
                        : errno == ENXIO                       ? Status::NotAFile // a socket, a device without a driver
                                                               : Status::Unreadable;
        return file;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        file.m_error = errno;
        file.m_status = Status::Unreadable;
        ::close(fd);
        return file;
    }
    if (!S_ISREG(st.st_mode)) {
        file.m_status = Status::NotAFile;
        ::close(fd);
        return file;
    }
    if (std::uint64_t(st.st_size) > maxBytes) {
        file.m_status = Status::TooLarge;
        file.m_size = std::uint64_t(st.st_size);
        ::close(fd);
        return file;
    }
    // A regular file: reads from here on may block as on any file.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    file.m_fd = fd;
    file.m_size = std::uint64_t(st.st_size);
    file.m_status = Status::Open;
    return file;
}

InputFile::Status InputFile::readAll(const std::string& path, std::uint64_t maxBytes, std::string& bytes,
                                     std::string* problem) noexcept
{
    bytes.clear();
    InputFile file = open(path, maxBytes);
    auto done = [&](Status status) {
        if (status != Status::Open)
            bytes.clear();
        if (problem)
            *problem = file.problem();
        return status;
    };
    if (!file.isOpen())
        return done(file.status());
    try {
        // The size fstat gave is a hint only: the file may grow or shrink while it is read.
        bytes.resize(std::size_t(file.m_size) + 1);
        std::uint64_t got = 0;
        for (;;) {
            if (got == bytes.size()) {
                if (got > maxBytes) {
                    file.m_status = Status::TooLarge;
                    return done(Status::TooLarge);
                }
                // One byte past the bound tells a file that grew past it.
                const std::uint64_t cap =
                    maxBytes == std::numeric_limits<std::uint64_t>::max() ? maxBytes : maxBytes + 1;
                bytes.resize(std::size_t(std::min<std::uint64_t>(cap, 2 * got + 4096)));
            }
            const ssize_t n = ::read(file.m_fd, bytes.data() + got, bytes.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                file.m_error = errno;
                file.m_status = Status::Unreadable;
                return done(Status::Unreadable);
            }
            if (n == 0)
                break;
            got += std::uint64_t(n);
            if (got > maxBytes) {
                file.m_status = Status::TooLarge;
                return done(Status::TooLarge);
            }
        }
        bytes.resize(std::size_t(got));
    } catch (const std::bad_alloc&) {
        file.m_error = ENOMEM;
        file.m_status = Status::Unreadable;
        return done(Status::Unreadable);
    }
    return done(Status::Open);
}

InputFile::~InputFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

InputFile::InputFile(InputFile&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_status(std::exchange(other.m_status, Status::Missing))
    , m_error(other.m_error)
    , m_size(other.m_size)
    , m_maxBytes(other.m_maxBytes)
{
}

InputFile& InputFile::operator=(InputFile&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_status = std::exchange(other.m_status, Status::Missing);
        m_error = other.m_error;
        m_size = other.m_size;
        m_maxBytes = other.m_maxBytes;
    }
    return *this;
}

std::string InputFile::problem() const
{
    switch (m_status) {
    case Status::Open: return {};
    case Status::NotAFile: return "not a regular file (a pipe, a device or a folder)";
    case Status::TooLarge:
        return std::to_string(m_size) + " bytes, more than such a file holds: at most " + std::to_string(m_maxBytes);
    case Status::Missing:
    case Status::Unreadable: break;
    }
    return std::strerror(m_error ? m_error : EIO);
}

int InputFile::release() noexcept
{
    m_status = Status::Missing;
    return std::exchange(m_fd, -1);
}

bool InputFile::readExactly(void* dest, std::size_t size) noexcept
{
    auto* out = static_cast<char*>(dest);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(m_fd, out + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            m_error = errno;
            return false;
        }
        if (n == 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}
