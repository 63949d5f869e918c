#pragma once
// Puts a named pipe in the place of a file right after the program has read it whole (once),
// the moment a reader that opens the path a second time would find the pipe and wait in its
// open. Watch the path with a PipeWatchdog. One at a time; restores the reader when it goes.
#include "Common/StartupFile.h"
#include "support/HostileFiles.h"

#include <QString>

namespace vxtest {

class PipeAfterRead {
public:
    explicit PipeAfterRead(const QString& path)
    {
        target() = path;
        done() = false;
        StartupFile::setReadObserver(&swap);
    }
    ~PipeAfterRead()
    {
        StartupFile::setReadObserver(nullptr);
        target().clear();
    }
    PipeAfterRead(const PipeAfterRead&) = delete;
    PipeAfterRead& operator=(const PipeAfterRead&) = delete;

    // True once the pipe is in place.
    bool swapped() const { return done(); }

private:
    static QString& target()
    {
        static QString path;
        return path;
    }
    static bool& done()
    {
        static bool flag = false;
        return flag;
    }
    static void swap(const QString& path)
    {
        if (target().isEmpty() || path != target())
            return;
        target().clear();
        done() = makeHostile(Hostile::Pipe, path);
    }
};

} // namespace vxtest
