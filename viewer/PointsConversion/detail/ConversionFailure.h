#pragma once
// A failure to write the cache (a full disk, a folder that refuses files), told apart from
// a source that cannot be read: the job reports it as a write error and keeps the cloud in
// the project. Used only inside this folder.
#include <stdexcept>
#include <string>

class CacheWriteFailure : public std::runtime_error {
public:
    explicit CacheWriteFailure(const std::string& what) : std::runtime_error(what) {}
};

// Runs one step of writing the cache; whatever it throws leaves as a CacheWriteFailure.
template <typename Step> void asCacheWrite(Step step)
{
    try {
        step();
    } catch (const std::exception& e) {
        throw CacheWriteFailure(e.what());
    }
}
