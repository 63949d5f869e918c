#include "PointsConversion/detail/SourceLook.h"

#include "Common/LocalPath.h"
#include "fileio/InputFile.h"

#include <QFile>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// How often a waiting job asks whether it was stopped.
constexpr std::chrono::milliseconds kStopCheck(100);

struct Look {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    SourceLook result = SourceLook::Usable;
};

SourceLook look(const QString& path)
{
    // One open, the way every outside file is opened (so that a mount that answers a look but
    // not an open is waited for here too): missing or unreadable files are for the reader to
    // name.
    const InputFile file = InputFile::open(LocalPath::toBytes(path).toStdString());
    return file.status() == InputFile::Status::NotAFile ? SourceLook::NotAFile : SourceLook::Usable;
}

} // namespace

SourceLook lookAtSource(const QString& path, const std::function<bool()>& stopped)
{
    auto shared = std::make_shared<Look>();
    std::thread([shared, path] {
        const SourceLook result = look(path);
        std::lock_guard lock(shared->mutex);
        shared->result = result;
        shared->finished = true;
        shared->done.notify_all();
    }).detach();
    std::unique_lock lock(shared->mutex);
    while (!shared->done.wait_for(lock, kStopCheck, [&] { return shared->finished; })) {
        if (stopped && stopped())
            return SourceLook::Stopped;
    }
    return shared->result;
}
