#pragma once
// The version file cache_ver.txt in the cache root: while it exists the caches survive
// start-up; without it start-up empties the root and writes it again. It also tells the
// caches of this build from those an earlier build left. An earlier build wrote exactly the
// version text; this build's form is the version text, a line of its own ("records 2": every
// cache built here commits a check record with the digests of its cubes), then one line
// "earlier <cache name>" for each cache the root held when it took this form. Only exactly
// the earlier build's text makes the root's caches earlier ones; a file of any other content
// (empty, garbled, of another build) or one that cannot be read lists none, so every cache of
// the root proves itself by its record (CacheCheck). What a root's file says is read once per
// process (at start-up, or at the first check of a cache of the root) and kept; this process's
// own changes to it are kept as they are made, written or not. Any thread.
#include <QByteArray>
#include <QSet>
#include <QString>

class CacheVersionFile {
public:
    static constexpr const char* kFileName = "cache_ver.txt";
    static constexpr const char* kVersionText = "3.0.1415";

    static constexpr const char* kRecordsLine = "records 2";
    static constexpr const char* kEarlierPrefix = "earlier ";

    enum class Kind {
        Missing,      // no version file: the folder is no root of ours (a converter's output)
        Unreadable,   // not a regular file, or larger than any this build writes
        Other,        // a regular file of neither form below: empty, garbled, another build's
        EarlierBuild, // exactly the text an earlier build wrote
        ThisBuild,    // this build's form
    };
    // What the version file of a root says of its caches.
    struct Form {
        Kind kind = Kind::Missing;
        QSet<QString> earlier; // of this build's form: the caches an earlier build left
    };
    // The version file of `cacheRoot` as it is on disk now.
    static Form readForm(const QString& cacheRoot);
    // Whether the cache `cacheName` of `cacheRoot` must prove itself by a check record of
    // this build: every cache of a root of this build's form that it does not list as an
    // earlier one, and every cache of a root whose version file says nothing this build can
    // trust. Without a version file the folder is no root of ours (a converter's output): its
    // caches are checked as before. An earlier build's root seen here first (its start-up
    // was not this process's) lists the caches it holds now.
    static bool recordRequired(const QString& cacheRoot, const QString& cacheName);
    // The cache `cacheName` of `cacheRoot` is being built by this build: it leaves the list of
    // earlier caches, so that from now on it proves itself by its record, in this process
    // whether or not the file can be written again. Nothing when it is not listed; false,
    // logged, when the file could not be written.
    static bool forgetEarlier(const QString& cacheRoot, const QString& cacheName);
    // The text of a version file of this build's form listing `earlier` (a name that is no
    // cache's, 32 lower-case hexadecimal digits, is not listed), as this build writes it.
    static QByteArray formText(const QSet<QString>& earlier);

    // True when {root}/cache_ver.txt exists. The forms without a root use cacheTools::cacheRoot().
    static bool cacheVerIsActual(const QString& cacheRoot);
    static bool cacheVerIsActual();
    // When the file is missing: creates the root (one level) and writes the file in this
    // build's form, listing no earlier cache; the root is one of this build from then on in
    // this process, even when the file cannot be written (false, after logging "could not
    // write cache ver file").
    static bool createCacheVerFile(const QString& cacheRoot);
    static bool createCacheVerFile();

    // Start-up: when the version file is missing, removes the caches of the root and writes
    // the file again; true when it cleared. Only what the cache itself puts in its root goes
    // (the {p}/ folders of four hexadecimal digits, VexalServerCache, ModelsCache,
    // DelaunayCache, DisplayCache): the root is a configurable path and may hold anything
    // else. Links are removed, never followed. The text of an earlier build keeps its caches:
    // it is written again in this build's form, listing them as earlier ones (each {p}/N.hdr
    // of the root), which are then still checked as before. A version file of any other
    // content is left as it is, and every cache of the root proves itself. The file is read
    // here, once, for the rest of the process.
    static bool clearOutdatedCache(const QString& cacheRoot);

    // Removes the caches of the root, whatever the version file says: the same folders as
    // above, and nothing else (a user's file in the root stays). False when one of them
    // could not be removed (it is named in the log).
    // Once all are gone, a version file there (a regular file) is written again listing no
    // earlier cache.
    static bool removeCaches(const QString& cacheRoot);
};
