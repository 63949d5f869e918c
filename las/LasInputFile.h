#pragma once
// A LAS file opened read-only, read with positioned reads (pread), so that one open file can
// serve several readers or decoding threads at once. Every read is checked: a short read
// throws std::runtime_error naming the file, the offset and what was being read.
// Thread-safe (readAt keeps no file position).
#include <cstddef>
#include <cstdint>
#include <string>

class LasInputFile {
public:
    // Throws std::runtime_error naming the file when it cannot be opened or is not a regular file.
    explicit LasInputFile(std::string path);
    ~LasInputFile();
    LasInputFile(const LasInputFile&) = delete;
    LasInputFile& operator=(const LasInputFile&) = delete;

    const std::string& path() const { return m_path; }
    std::uint64_t size() const { return m_size; }

    // Reads exactly `size` bytes at `offset`; `what` names the part in the error text
    // ("point records", "VLR 3"...).
    void readAt(std::uint64_t offset, void* dest, std::size_t size, const char* what) const;
    // Reads what is there, up to `size` bytes; returns the count (short only at the end).
    std::size_t readSomeAt(std::uint64_t offset, void* dest, std::size_t size) const;

    // Tells the kernel that the file will be read front to back (larger read-ahead).
    void adviseSequential() const;

private:
    std::string m_path;
    int m_fd = -1;
    std::uint64_t m_size = 0;
};
