#pragma once
// The digest of a cube file's content: what the build records of each cube in the cache's
// check record (CacheCheck) and what a reader proves a cube by as it first reads it. One
// 64-bit digest of the 79-byte header (its flags, portion size, box and the cache origin)
// and one of each portion, seeded from the header's digest and the portion's number, so a
// portion proves where it belongs: another cube's portion, or a cube of another cache
// (another origin), does not match even at its own size.
//
// A portion's digest covers its coordinates, colours, intensities, point ids and last-return
// flags, not its classes: the disk editor rewrites those in place (HDDPointsEditor), and a
// class edit must not make a cache damaged.
//
// The hash is XXH3 (64 bits, seeded; Debian's libxxhash), over ten gigabytes a second on one
// core, so hashing what a build has in memory and what a reader streams in costs little: a
// check against damage, not against a cube forged on purpose (which would need a
// cryptographic digest at a tenth of the speed).
// Plain values and functions; any thread.
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

struct SRGBA;

// The highest class code a cube holds as its source may hold it (a cube stores each as 16
// bits, read unsigned): a LAS classification byte, or the 16-bit class field of a text cloud's
// layouts, which any stored code is.
inline constexpr quint16 kLasHighestClass = 255;
inline constexpr quint16 kWideHighestClass = 65535;

struct SCubeDigest {
    quint64 header = 0;
    std::vector<quint64> portions; // one per portion holding points, in file order
    qint64 bytes = 0;              // the size of the file they were taken of
    bool operator==(const SCubeDigest&) const = default;
};

namespace CubeDigest {

// The digest of a header of CubeFileLayout::kHeaderSize bytes.
quint64 ofHeader(const char* header);
// Portion `portion` of n points of a cube whose header digest is `header`, as the file lays
// it out at `bytes` (n records, planar), or as a writer holds its arrays (ids and lasts only
// when the cube has them).
quint64 ofPortion(quint64 header, qint64 portion, const char* bytes, qint64 n, bool ids, bool lasts);
quint64 ofPortion(quint64 header, qint64 portion, const float* coords, const SRGBA* colors,
                  const float* intensities, const int* ids, const bool* lasts, qint64 n);
// Every digest of a whole cube image (header, then the portions of `portionPoints` points,
// `points` in all).
SCubeDigest ofImage(const char* image, qint64 points, int portionPoints, bool ids, bool lasts);
// Every digest of the cube file at `path`, read portion by portion. Throws std::runtime_error
// naming the file when it cannot be read or its header is none of ours.
SCubeDigest ofFile(const QString& path);

} // namespace CubeDigest

// The digests of the cubes a build wrote, by file name (without folder), as the writers took
// them from their bytes in memory. Thread-safe.
class CubeDigests {
public:
    void add(const QString& fileName, SCubeDigest digest);
    // The digest taken of `fileName`, or none.
    const SCubeDigest* find(const QString& fileName) const;
    void clear();

private:
    mutable std::mutex m_mutex;
    std::unordered_map<std::string, std::unique_ptr<SCubeDigest>> m_digests;
};

// What a reader proves one cube by: the digests its build recorded, the highest class code
// its source may hold (none when the record does not say), and which of its portions a reader
// of this process has proven already (read again, a portion is not hashed again). Shared by
// every reader of the cube; thread-safe.
class CubeProof {
public:
    explicit CubeProof(SCubeDigest expected, std::optional<quint16> highestClass = std::nullopt);
    quint64 header() const { return m_expected.header; }
    std::optional<quint16> highestClass() const { return m_highestClass; }
    qint64 portions() const { return qint64(m_expected.portions.size()); }
    quint64 portion(qint64 k) const { return m_expected.portions[std::size_t(k)]; }
    bool proven(qint64 k) const { return k < portions() && m_proven[std::size_t(k)].load(std::memory_order_acquire); }
    void setProven(qint64 k) { m_proven[std::size_t(k)].store(true, std::memory_order_release); }

private:
    SCubeDigest m_expected;
    std::optional<quint16> m_highestClass;
    std::unique_ptr<std::atomic<bool>[]> m_proven;
};
