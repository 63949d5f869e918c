#pragma once
// The one way an outside file is opened for reading: the file a user names, a file beside it,
// a file that another file names, a file read at start-up. A path that already names no
// regular file (after links) is refused without being opened. Otherwise what is judged is the
// open descriptor, not the path, so a path swapped after that look cannot make us wait or be
// followed elsewhere: the path is opened without waiting (a named pipe's open otherwise waits
// for a writer that may never come), the descriptor itself is asked what it is (fstat), and
// anything but a regular file is closed again unread. A bound on the bytes read keeps a file
// of gigabytes from taking the memory. Plain C++; any thread.
#include <cstdint>
#include <limits>
#include <string>

class InputFile {
public:
    enum class Status {
        Open,       // a regular file, open for reading
        Missing,    // nothing at the path (a dangling link too)
        NotAFile,   // a pipe, a device, a socket or a folder (after links)
        TooLarge,   // a regular file larger than the bound asked for
        Unreadable, // there, but it could not be opened or read (permissions, I/O)
    };

    // Opens `path` read-only. A regular file of more than `maxBytes` bytes is TooLarge and
    // closed again. Never throws.
    static InputFile open(const std::string& path,
                          std::uint64_t maxBytes = std::numeric_limits<std::uint64_t>::max()) noexcept;

    // The whole of `path` into `bytes` when it is a regular file of at most `maxBytes` bytes;
    // a file that grows past the bound while it is read is TooLarge. `bytes` is cleared unless
    // the status is Open.
    static Status readAll(const std::string& path, std::uint64_t maxBytes, std::string& bytes,
                          std::string* problem = nullptr) noexcept;

    InputFile() = default;
    ~InputFile();
    InputFile(InputFile&& other) noexcept;
    InputFile& operator=(InputFile&& other) noexcept;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    Status status() const { return m_status; }
    bool isOpen() const { return m_status == Status::Open; }
    // The descriptor (blocking mode, close-on-exec); -1 unless open. Stays owned by this object.
    int fd() const { return m_fd; }
    // The file's size when it was opened.
    std::uint64_t size() const { return m_size; }
    // errno of a failed open or read; 0 otherwise.
    int error() const { return m_error; }
    // Why the file is not open, for the user, without the path ("not a regular file (a pipe,
    // a device or a folder)", "No such file or directory"); empty when open.
    std::string problem() const;
    // Hands the descriptor over to the caller, who closes it; this object is then closed.
    int release() noexcept;

    // Reads exactly `size` bytes from the current position, retrying short and interrupted
    // reads; false at the end of the file or on an error (then error() is set).
    bool readExactly(void* dest, std::size_t size) noexcept;

private:
    int m_fd = -1;
    Status m_status = Status::Missing;
    int m_error = 0;
    std::uint64_t m_size = 0;
    std::uint64_t m_maxBytes = 0;
};
