#include "PointsConversion/detail/SourceLook.h"

#include <QFile>

#include <chrono>
#include <condition_variable>
#include <filesystem>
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
    std::error_code error;
    const std::filesystem::file_status status =
        std::filesystem::status(std::filesystem::path(QFile::encodeName(path).toStdString()), error);
    if (error || status.type() == std::filesystem::file_type::not_found)
        return SourceLook::Usable; // the reader says what is wrong, by name
    if (status.type() != std::filesystem::file_type::regular)
        return SourceLook::NotAFile;
    // One open, so that a mount that answers a look but not an open is waited for here too.
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        file.close();
    return SourceLook::Usable;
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
