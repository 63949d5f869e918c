#pragma once
// The version file cache_ver.txt in the cache root: while it exists the caches survive
// start-up; without it start-up empties the root and writes it again. It also tells the
// caches of this build from those an earlier build left: its first line is the version text,
// and a root of this build's form says so on a line of its own ("records 2": every cache
// built here commits a check record of that version with it), followed by one line
// "earlier <cache name>" for each cache the root held when it took this form. A cache of
// such a root that is not listed proves itself by its record, or is damaged (CacheCheck).
// Any thread.
#include <QByteArray>
#include <QSet>
#include <QString>

class CacheVersionFile {
public:
    static constexpr const char* kFileName = "cache_ver.txt";
    static constexpr const char* kVersionText = "3.0.1415";

    static constexpr const char* kRecordsLine = "records 2";
    static constexpr const char* kEarlierPrefix = "earlier ";

    // What the version file of a root says of its caches.
    struct Form {
        bool readable = false;  // a regular file of at most the size this build writes, read
        bool recorded = false;  // this build's form: its caches carry check records
        QSet<QString> earlier;  // caches an earlier build left before the root took the form
    };
    // The form of `cacheRoot`'s version file: not recorded when it is missing, unreadable or
    // an earlier build's.
    static Form readForm(const QString& cacheRoot);
    // Whether the cache `cacheName` of `cacheRoot` was built by this build, and so must prove
    // itself by a check record of this build's version. A version file that cannot be read
    // (a pipe, a file larger than any this build writes) tells no earlier cache: every cache
    // of the root must prove itself. Without a version file the folder is no root of ours (a
    // converter's output): its caches are checked as before.
    static bool recordRequired(const QString& cacheRoot, const QString& cacheName);
    // The cache `cacheName` of `cacheRoot` is being built by this build: it leaves the list of
    // earlier caches, so that from now on it proves itself by its record. Nothing when it is
    // not listed; logged when the file cannot be written again.
    static void forgetEarlier(const QString& cacheRoot, const QString& cacheName);
    // The text of a version file of this build's form listing `earlier`.
    static QByteArray formText(const QSet<QString>& earlier);

    // True when {root}/cache_ver.txt exists. The forms without a root use cacheTools::cacheRoot().
    static bool cacheVerIsActual(const QString& cacheRoot);
    static bool cacheVerIsActual();
    // When the file is missing: creates the root (one level) and writes the file in this
    // build's form, listing no earlier cache. False, after logging "could not write cache
    // ver file", when it cannot be written.
    static bool createCacheVerFile(const QString& cacheRoot);
    static bool createCacheVerFile();

    // Start-up: when the version file is missing, removes the caches of the root and writes
    // the file again; true when it cleared. Only what the cache itself puts in its root goes
    // (the {p}/ folders of four hexadecimal digits, VexalServerCache, ModelsCache,
    // DelaunayCache, DisplayCache): the root is a configurable path and may hold anything
    // else. Links are removed, never followed. A version file of an earlier build keeps its
    // caches: it is written again in this build's form, listing them as earlier ones (each
    // {p}/N.hdr of the root), which are then still checked as before. One that cannot be read
    // is left as it is.
    static bool clearOutdatedCache(const QString& cacheRoot);

    // Removes the caches of the root, whatever the version file says: the same folders as
    // above, and nothing else (a user's file in the root stays). False when one of them
    // could not be removed (it is named in the log).
    // Once all are gone, a version file there is written again listing no earlier cache.
    static bool removeCaches(const QString& cacheRoot);
};
