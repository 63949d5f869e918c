#pragma once
// The check of a cube cache when it is opened, and the record its build leaves for it. A cache
// is derived data, built again from its source: rather than syncing each cube as it is
// written, the build commits a record with the cache (N.check, just before the header copy):
// the size and point count of each cube, the digests of its content (CubeDigest) and a digest
// of the summary. An open compares what is on disk with it, which costs a look at the size of
// each cube and a read of the summary. So what a power cut or a full disk leaves behind is
// found: a cube cut short or missing, a cube or a summary of another build, a record cut
// short. A cube garbled at its own size is found by its reader, which proves each portion by
// its digest as it first reads it (HDDPointsCache); the record also says the highest class
// code the cache's source may hold, and its readers take any other code for damage. A missing
// proof is a failed one: a cache this build made (its root's version file says which,
// CacheVersionFile) without its record, or with one cut short or of an earlier version than
// the digests', is damaged. A cache with a link among its files is damaged as well. A cache
// of an earlier build has no record, or one without digests: the size of each of its cubes
// must fit its header's point record, and their points must add up to the summary's count.
// Any thread.
#include "PointsInternal/CubeDigest.h"
#include "PointsInternal/cacheTools.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>
#include <optional>
#include <vector>

struct SCacheCheckRecord {
    struct Cube {
        QString name;     // what follows the cache name in the cube's file name ("_1_2_-3.cache")
        qint64 bytes = 0;
        qint64 points = 0;
        std::optional<SCubeDigest> content; // none in a record of an earlier build
        bool operator==(const Cube&) const = default;
    };
    std::vector<Cube> cubes;
    QByteArray boxDigest; // MD5 of the .box as committed
    // The highest class code the cache's source may hold (kLasHighestClass for a LAS file);
    // none in a record of an earlier build, whose readers go by each cube (CacheFileReader).
    std::optional<quint16> highestClass;
    // Of the record as stored: 1, an earlier build's, holds no digests; 2 no highest class.
    quint32 version = 3;
    bool operator==(const SCacheCheckRecord&) const = default;
};

// A record as one check read it, shared with whoever proves the cubes by it (HDDPointsCache).
using CacheCheckRecordPtr = std::shared_ptr<const SCacheCheckRecord>;

class CacheCheck {
public:
    static constexpr const char* kSuffix = ".check";
    static constexpr quint32 kRecordVersion = 3; // with the source's highest class code
    // The first version with the digests of the cubes' content: a cache of this build's root
    // whose record is of an earlier one is damaged.
    static constexpr quint32 kDigestsVersion = 2;

    // A record as stored: a magic, its version, the summary's digest, the highest class code
    // of the source, the cubes (with the digests of their content), and an MD5 of everything
    // before it. Records of the earlier versions, without the class code or without the
    // cubes' digests, still decode.
    static QByteArray encode(const SCacheCheckRecord& record);
    enum class Decoded { Record, OtherVersion, Garbled };
    // Garbled: not a record, cut short, or its digest does not match; OtherVersion: a record of
    // a later build, whose form this one does not know (its cache is checked as an old one).
    static Decoded decode(const QByteArray& bytes, SCacheCheckRecord& record);

    // The record of the cubes `cubes` (file names) of the cache `cacheName` in `folder`, whose
    // summary is `box` and whose source may hold class codes up to `highestClass`. The
    // digests of a cube come from `written` (what its writer took of the bytes it wrote), or
    // from reading a cube it holds none of. Throws std::runtime_error naming a cube whose
    // header cannot be read, or whose size or header is not what its writer took.
    static SCacheCheckRecord describe(const QString& folder, const QString& cacheName, const QStringList& cubes,
                                      const QByteArray& box, const CubeDigests* written = nullptr,
                                      quint16 highestClass = kLasHighestClass);
    struct Verdict {
        QString file;    // the garbled file (a path), or empty
        QString problem; // what is wrong with it, empty when the cache is whole
        // The record the check read, whole or not (null: none, or not one of ours): what the
        // cubes are then proven by as they are read, so the record is read once at an open.
        CacheCheckRecordPtr record;
        bool whole() const { return problem.isEmpty(); }
        // "<file>: <problem>"
        QString text() const { return file + QStringLiteral(": ") + problem; }
    };
    // Whether the cache `cacheName` of `folder` is as its build left it.
    static Verdict check(const QString& folder, const QString& cacheName,
                         cacheTools::CubeNaming naming = cacheTools::CubeNaming::Built);

private:
    static Verdict checkAgainst(const QString& folder, const QString& cacheName, cacheTools::CubeNaming naming,
                                CacheCheckRecordPtr& read);
};
