#include "laz/LazFileReader.h"

#include "laz/LazChunkCodec.h"

#include "fileio/InputFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace vx::laz {

LazFileReader::LazFileReader(std::string path, const LazVlr& vlr, uint64_t pointDataOffset, uint64_t pointCount)
    : m_path(std::move(path)), m_vlr(vlr), m_pointCount(pointCount)
{
    // The one way an outside file is opened: never waits on a pipe, never reads a device.
    InputFile file = InputFile::open(m_path);
    if (!file.isOpen())
        throw std::runtime_error("LazFileReader::LazFileReader - " + m_path + ": cannot open: " + file.problem());
    m_fileSize = file.size();
    m_fd = file.release();
    try {
        m_read = [this](uint64_t o, void* d, size_t n) { readAt(o, d, n); };
        init(pointDataOffset);
    } catch (...) {
        ::close(m_fd);
        throw;
    }
}

LazFileReader::LazFileReader(std::string path, uint64_t fileSize, ReadAt read, const LazVlr& vlr,
                             uint64_t pointDataOffset, uint64_t pointCount)
    : m_path(std::move(path)), m_vlr(vlr), m_pointCount(pointCount), m_fileSize(fileSize), m_read(std::move(read))
{
    init(pointDataOffset);
}

void LazFileReader::init(uint64_t pointDataOffset)
{
    m_vlr.checkSupported(m_path);
    m_recordLength = m_vlr.recordLength();
    m_chunks = readChunkTable(m_read, m_fileSize, pointDataOffset, m_pointCount, m_vlr, m_path, &m_hold);
}

LazFileReader::~LazFileReader()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void LazFileReader::readAt(uint64_t offset, void* dst, size_t size) const
{
    auto* out = static_cast<uint8_t*>(dst);
    while (size > 0) {
        const ssize_t n = ::pread(m_fd, out, size, off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw std::runtime_error("LazFileReader::readAt - " + m_path + ": cannot read " + std::to_string(size)
                                     + " bytes at offset " + std::to_string(offset)
                                     + (n < 0 ? std::string(": ") + std::strerror(errno) : ": file ends early"));
        out += n;
        size -= size_t(n);
        offset += uint64_t(n);
    }
}

void LazFileReader::decodeChunk(size_t index, std::vector<uint8_t>& records, std::vector<uint8_t>& compressed) const
{
    const LazChunkInfo& c = m_chunks.at(index);
    compressed.resize(c.byteCount);
    m_read(c.offset, compressed.data(), compressed.size());
    records.resize(c.pointCount * m_recordLength);
    try {
        vx::laz::decodeChunk(m_vlr, compressed.data(), compressed.size(), c.pointCount, records.data());
    } catch (const std::exception& e) {
        throw std::runtime_error("LazFileReader::decodeChunk - " + m_path + ": chunk " + std::to_string(index)
                                 + " (points " + std::to_string(c.firstPoint) + "-"
                                 + std::to_string(c.firstPoint + c.pointCount - 1) + "): " + e.what());
    }
}

void LazFileReader::decodeChunk(size_t index, std::vector<uint8_t>& records) const
{
    std::vector<uint8_t> compressed;
    decodeChunk(index, records, compressed);
}

} // namespace vx::laz
