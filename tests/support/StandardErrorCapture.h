#pragma once
// Standard error of the whole process taken into a temporary file, for tests of what a
// program part says on the terminal. POSIX; one at a time. Test thread only.
#include <QByteArray>

#include <cstdio>
#include <unistd.h>

// What the process writes to standard error while it lives.
class StandardErrorCapture {
public:
    StandardErrorCapture() : m_file(std::tmpfile())
    {
        std::fflush(stderr);
        m_saved = ::dup(2);
        ::dup2(::fileno(m_file), 2);
    }
    ~StandardErrorCapture()
    {
        restore();
        std::fclose(m_file);
    }
    QByteArray text()
    {
        restore();
        std::rewind(m_file);
        QByteArray all;
        char buffer[4096];
        while (const size_t n = std::fread(buffer, 1, sizeof buffer, m_file))
            all.append(buffer, qsizetype(n));
        return all;
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        m_saved = -1;
    }
    std::FILE* m_file;
    int m_saved = -1;
};
