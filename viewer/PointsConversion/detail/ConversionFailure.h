#pragma once
// A failure to write the cache (a full disk, a folder that refuses files), told apart from
// a source that cannot be read: the job reports it as a write error and keeps the cloud in
// the project. Used only inside this folder.
#include "Common/ErrorText.h"
#include "PointsInternal/PointCacheBuilder.h"
#include "fileio/WriteError.h"

#include <new>
#include <stdexcept>
#include <string>
#include <system_error>

// systemError: the errno of the write the system refused, 0 when none is known.
class CacheWriteFailure : public WriteError {
public:
    explicit CacheWriteFailure(const std::string& what, int systemError = 0) : WriteError(what, systemError) {}
};

// Runs one step of writing the cache; a failure of the files leaves as a CacheWriteFailure.
// What is no failure of the disk passes unchanged, to be reported as what it is: memory
// exhausted (also a thread the system could not start for want of it), more cubes than a
// build may hold, a coordinate with no cube index, an edge or an argument that cannot be used.
template <typename Step> void asCacheWrite(Step step)
{
    try {
        step();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::system_error& e) {
        if (isMemoryShortage(e))
            throw;
        const bool errnoKind =
            e.code().category() == std::generic_category() || e.code().category() == std::system_category();
        throw CacheWriteFailure(e.what(), errnoKind ? e.code().value() : 0);
    } catch (const CubeLimitExceeded&) {
        throw;
    } catch (const std::range_error&) {
        throw;
    } catch (const std::logic_error&) {
        throw;
    } catch (const WriteError& e) {
        throw CacheWriteFailure(e.what(), e.systemError());
    } catch (const std::exception& e) {
        throw CacheWriteFailure(e.what());
    }
}
