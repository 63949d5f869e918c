#pragma once
// The version file cache_ver.txt in the cache root: while it exists the caches survive
// start-up; without it start-up empties the root and writes it again. Any thread.
#include <QString>

class CacheVersionFile {
public:
    static constexpr const char* kFileName = "cache_ver.txt";
    static constexpr const char* kVersionText = "3.0.1415";

    // True when {root}/cache_ver.txt exists. The forms without a root use cacheTools::cacheRoot().
    static bool cacheVerIsActual(const QString& cacheRoot);
    static bool cacheVerIsActual();
    // When the file is missing: creates the root (one level) and writes the version text
    // without a line end. False, after logging "could not write cache ver file", when it
    // cannot be written.
    static bool createCacheVerFile(const QString& cacheRoot);
    static bool createCacheVerFile();

    // Start-up: when the version file is missing, removes the caches of the root and writes
    // the file again; true when it cleared. Only what the cache itself puts in its root goes
    // (the {p}/ folders of four hexadecimal digits, VexalServerCache, ModelsCache,
    // DelaunayCache, DisplayCache): the root is a configurable path and may hold anything
    // else. Links are removed, never followed.
    static bool clearOutdatedCache(const QString& cacheRoot);

    // Removes the caches of the root, whatever the version file says: the same folders as
    // above, and nothing else (a user's file in the root stays). False when one of them
    // could not be removed (it is named in the log).
    static bool removeCaches(const QString& cacheRoot);
};
