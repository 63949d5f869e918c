/*
 * Reads a LAS file at chosen byte offsets through a descriptor held from construction to
 * destruction. readSomeAt returns what there is up to the end of the file; readAt builds on it and
 * throws when the range is not complete.
 */
#include "las/LasInputFile.h"

#include "fileio/InputFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

LasInputFile::LasInputFile(std::string path)
    : m_path(std::move(path))
{
    // The one way an outside file is opened: a pipe or a device named as a LAS file is
    // refused without waiting for a writer, and never read.
    InputFile file = InputFile::open(m_path);
    if (!file.isOpen())
        throw std::runtime_error("LasInputFile::LasInputFile - " + m_path + ": cannot open: " + file.problem());
    m_size = file.size();
    // release hands the descriptor over, so closing it falls to the destructor here.
    m_fd = file.release();
}

LasInputFile::~LasInputFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// pread leaves the descriptor's file position alone, so reads from several threads do not disturb
// each other's offsets.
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
        // Zero means end of file; a short read goes round again for the rest.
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

// Offset 0 with length 0 covers the whole file. This is only a read-ahead hint, so its result is
// not checked.
void LasInputFile::adviseSequential() const
{
    ::posix_fadvise(m_fd, 0, 0, POSIX_FADV_SEQUENTIAL);
}
