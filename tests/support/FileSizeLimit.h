#pragma once
// A full disk for as long as the object lives, without root: this process may write no file
// past `bytes` (RLIMIT_FSIZE), and a write that would go past fails with EFBIG, as a write to
// a full disk fails with ENOSPC: the bytes up to the limit are written, the rest refused. The
// signal the kernel would send instead (SIGXFSZ) is ignored meanwhile. Only the soft limit is
// lowered, so the old one can always be restored. Not for threads that write meanwhile.
#include <sys/resource.h>

#include <csignal>
#include <cstdint>

namespace vxtest {

class FileSizeLimit {
public:
    explicit FileSizeLimit(std::uint64_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit small = m_old;
        small.rlim_cur = rlim_t(bytes);
        m_active = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_previous);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool active() const { return m_active; }

private:
    rlimit m_old{};
    void (*m_previous)(int) = SIG_DFL;
    bool m_active = false;
};

} // namespace vxtest
