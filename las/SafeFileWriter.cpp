#include "las/SafeFileWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::size_t kBufferSize = 4 << 20; // large writes; the sink hands over whole blocks

// The umask, read without changing it: umask() can only be read by setting it, which would
// race with files created meanwhile on other threads.
mode_t processUmask()
{
    mode_t value = 022;
    if (std::FILE* status = std::fopen("/proc/self/status", "re")) {
        char line[256];
        while (std::fgets(line, sizeof line, status)) {
            unsigned int m = 0;
            if (std::sscanf(line, "Umask: %o", &m) == 1) {
                value = mode_t(m);
                break;
            }
        }
        std::fclose(status);
    }
    return value;
}

} // namespace

SafeFileWriter::SafeFileWriter(std::string targetPath)
    : m_target(std::move(targetPath))
{
    // Through a symbolic link, the file it points at is the one replaced (the link stays).
    std::error_code ec;
    std::filesystem::path target(m_target);
    if (std::filesystem::is_symlink(target, ec)) {
        const std::filesystem::path resolved = std::filesystem::weakly_canonical(target, ec);
        if (!ec)
            target = resolved;
    }
    m_destination = target.string();
    std::filesystem::path dir = target.parent_path();
    if (dir.empty())
        dir = ".";
    std::string name = ".";
    name.append(target.filename().string()).append(".tmp-XXXXXX");
    std::string pattern = (dir / name).string();
    m_cleanup = InterruptCleanup::Registration(InterruptCleanup::createFile(pattern, m_fd));
    if (m_fd < 0)
        fail(std::string("cannot create a temporary file in ") + dir.string() + " (" + std::strerror(errno) + ")");
    m_temp = pattern;
    // mkstemp makes the file private (0600); give it the mode an ordinary new file would get.
    mode_t mode = 0666 & ~processUmask();
    struct stat st {};
    if (::stat(m_destination.c_str(), &st) == 0)
        mode = st.st_mode & 07777; // a replaced file keeps its permissions
    ::fchmod(m_fd, mode);
    m_buffer.reserve(kBufferSize);
}

SafeFileWriter::~SafeFileWriter()
{
    if (!m_committed)
        abort();
}

void SafeFileWriter::fail(const std::string& what) const
{
    throw std::runtime_error("SafeFileWriter - " + m_target + ": " + what);
}

void SafeFileWriter::writeAllAt(std::uint64_t offset, const std::uint8_t* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(m_fd, data + done, size - done, off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(std::string("write failed (") + std::strerror(errno) + ")");
        }
        if (n == 0)
            fail("write failed (no progress)");
        done += std::size_t(n);
    }
}

void SafeFileWriter::flushBuffer()
{
    writeAllAt(m_position - m_buffer.size(), m_buffer.data(), m_buffer.size());
    m_buffer.clear();
}

void SafeFileWriter::write(const void* data, std::size_t size)
{
    if (m_fd < 0)
        fail("write after the file was closed");
    const auto* p = static_cast<const std::uint8_t*>(data);
    if (m_buffer.size() + size > kBufferSize)
        flushBuffer();
    if (size >= kBufferSize) {
        // Large blocks go straight to the file: copying them through the buffer would also
        // grow it to their size for the rest of the writer's life.
        writeAllAt(m_position, p, size);
        m_position += size;
        return;
    }
    m_buffer.insert(m_buffer.end(), p, p + size);
    m_position += size;
}

void SafeFileWriter::writeAt(std::uint64_t offset, const void* data, std::size_t size)
{
    if (m_fd < 0)
        fail("write after the file was closed");
    if (offset + size > m_position)
        fail("patch at byte " + std::to_string(offset) + " runs past the " + std::to_string(m_position)
             + " bytes written");
    flushBuffer();
    writeAllAt(offset, static_cast<const std::uint8_t*>(data), size);
}

void SafeFileWriter::commit()
{
    if (m_fd < 0)
        fail("commit after the file was closed");
    flushBuffer();
    if (::fsync(m_fd) != 0)
        fail(std::string("cannot sync (") + std::strerror(errno) + ")");
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        fail(std::string("cannot close (") + std::strerror(errno) + ")");
    if (::rename(m_temp.c_str(), m_destination.c_str()) != 0)
        fail("cannot rename " + m_temp + " over it (" + std::strerror(errno) + ")");
    m_committed = true;
    m_cleanup.release();
    // Make the rename itself durable.
    const std::filesystem::path dir = std::filesystem::path(m_destination).parent_path();
    const int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
}

void SafeFileWriter::abort() noexcept
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_committed && !m_temp.empty()) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
        m_cleanup.release();
    }
    m_buffer.clear();
}
