/*
 * Hashes a cube's header and its portions, whether they come as an image in memory, as a file or
 * as a writer's separate arrays, and gives the same values for the same bytes. The header is
 * digested first, because its digest seeds every portion's hash; ofImage() and ofFile() then walk
 * the portions in file order. CubeDigests keeps such results by file name under a mutex, and
 * CubeProof holds one result together with a flag for each portion.
 */
#include "PointsInternal/CubeDigest.h"

#include "PointsInternal/detail/CubeFileLayout.h"

#include "Common/GeometryStructs.h"

#include <QFile>

#include <xxhash.h>

#include <cstring>
#include <new>
#include <stdexcept>

using namespace CubeFileLayout;

namespace {

constexpr quint64 kHeaderSeed = 0x165667B19E3779F9ull;
constexpr quint64 kPortionStep = 0x27D4EB2F165667C5ull;

// The hash of everything update() was given, as one run of bytes: the bytes of several arrays
// hash as the same bytes laid end to end.
class Hasher {
public:
    explicit Hasher(quint64 seed) : m_state(XXH3_createState())
    {
        // A new state has no defined content until it is reset, so the seed goes in here, before
        // the first update().
        if (!m_state || XXH3_64bits_reset_withSeed(m_state.get(), seed) != XXH_OK)
            throw std::bad_alloc();
    }

    void update(const void* data, qint64 length) { XXH3_64bits_update(m_state.get(), data, std::size_t(length)); }
    quint64 value() const { return XXH3_64bits_digest(m_state.get()); }

private:
    struct Free {
        void operator()(XXH3_state_t* state) const { XXH3_freeState(state); }
    };
    std::unique_ptr<XXH3_state_t, Free> m_state;
};

quint64 portionSeed(quint64 header, qint64 portion)
{
    // Adding 1 keeps portion 0 from being seeded with the bare header digest. The step is odd, so
    // under one header two different portion numbers never share a seed, even where the product
    // wraps.
    return header ^ ((quint64(portion) + 1) * kPortionStep);
}

[[noreturn]] void failFile(const QString& path, const std::string& what)
{
    throw std::runtime_error("CubeDigest - " + path.toStdString() + ": " + what);
}

} // namespace

quint64 CubeDigest::ofHeader(const char* header)
{
    Hasher h(kHeaderSeed);
    h.update(header, kHeaderSize);
    return h.value();
}

quint64 CubeDigest::ofPortion(quint64 header, qint64 portion, const char* bytes, qint64 n, bool ids, bool lasts)
{
    Hasher h(portionSeed(header, portion));
    // The planes are packed for n points, not for a full portion, so a short last portion has its
    // offsets computed from its own n. Coordinates, colours and intensities lie end to end before
    // the classes and hash as one run.
    h.update(bytes, n * (kCoordBytes + kColorBytes + kIntensityBytes));
    // The classes are left out: the disk editor rewrites them in place.
    h.update(bytes + n * (kCoordBytes + kColorBytes + kIntensityBytes + kClassBytes),
             n * ((ids ? kIdBytes : 0) + (lasts ? kLastBytes : 0)));
    return h.value();
}

quint64 CubeDigest::ofPortion(quint64 header, qint64 portion, const float* coords, const SRGBA* colors,
                              const float* intensities, const int* ids, const bool* lasts, qint64 n)
{
    // The updates must keep the plane order of the file: only then does this digest equal the one
    // the overload above takes from the laid-out bytes.
    Hasher h(portionSeed(header, portion));
    h.update(coords, n * kCoordBytes);
    h.update(colors, n * kColorBytes);
    h.update(intensities, n * kIntensityBytes);
    if (ids)
        h.update(ids, n * kIdBytes);
    if (lasts)
        h.update(lasts, n * kLastBytes);
    return h.value();
}

SCubeDigest CubeDigest::ofImage(const char* image, qint64 points, int portionPoints, bool ids, bool lasts)
{
    SCubeDigest digest;
    digest.header = ofHeader(image);
    const qint64 record = pointRecordSize(ids, lasts);
    digest.bytes = kHeaderSize + points * record;
    // Rounded up, so a part portion counts: 25 points in portions of 10 give (25 + 9) / 10 = 3.
    digest.portions.reserve(std::size_t((points + portionPoints - 1) / portionPoints));
    const char* body = image + kHeaderSize;
    for (qint64 first = 0, k = 0; first < points; first += portionPoints, ++k) {
        // With 25 points in portions of 10, n is 10, 10 and 5. The portions before `first` are
        // full, so first * record is the portion's offset.
        const qint64 n = std::min<qint64>(portionPoints, points - first);
        digest.portions.push_back(ofPortion(digest.header, k, body + first * record, n, ids, lasts));
    }
    return digest;
}

SCubeDigest CubeDigest::ofFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        failFile(path, "cannot be opened: " + file.errorString().toStdString());
    char header[kHeaderSize];
    if (file.read(header, kHeaderSize) != kHeaderSize)
        failFile(path, "the cube's header cannot be read");
    const Header fields = parseHeader(header);
    // The size comes from the file and drives the loop below: at zero `first` would not advance.
    // The upper bound also limits the buffer allocated for a portion.
    if (fields.portionSize <= 0 || fields.portionSize > kPortionPoints)
        failFile(path, "portion size " + std::to_string(fields.portionSize) + " is outside 1.."
                           + std::to_string(kPortionPoints));
    SCubeDigest digest;
    digest.header = ofHeader(header);
    digest.bytes = file.size();
    const qint64 record = pointRecordSize(fields.ids, fields.lasts);
    // Bytes after the last whole record belong to no portion, but they still count in
    // digest.bytes, so they show when two digests are compared.
    const qint64 points = std::max<qint64>(digest.bytes - kHeaderSize, 0) / record;
    std::vector<char> portion(std::size_t(qint64(fields.portionSize) * record));
    for (qint64 first = 0, k = 0; first < points; first += fields.portionSize, ++k) {
        const qint64 n = std::min<qint64>(fields.portionSize, points - first);
        if (file.read(portion.data(), n * record) != n * record)
            failFile(path, "portion " + std::to_string(k) + " cannot be read");
        digest.portions.push_back(ofPortion(digest.header, k, portion.data(), n, fields.ids, fields.lasts));
    }
    return digest;
}

void CubeDigests::add(const QString& fileName, SCubeDigest digest)
{
    std::lock_guard lock(m_mutex);
    // Adding a name again frees its earlier digest, so a pointer from find() holds only until that
    // name is added again or clear() runs. Adding other names leaves it valid.
    m_digests[fileName.toStdString()] = std::make_unique<SCubeDigest>(std::move(digest));
}

const SCubeDigest* CubeDigests::find(const QString& fileName) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_digests.find(fileName.toStdString());
    return it == m_digests.end() ? nullptr : it->second.get();
}

void CubeDigests::clear()
{
    std::lock_guard lock(m_mutex);
    m_digests.clear();
}

// The flags are sized from m_expected, which is declared before them and so is already filled;
// `expected` has been moved from by then.
CubeProof::CubeProof(SCubeDigest expected, std::optional<quint16> highestClass)
    : m_expected(std::move(expected)), m_highestClass(highestClass), m_proven(new std::atomic<bool>[m_expected.portions.size()])
{
    for (std::size_t k = 0; k < m_expected.portions.size(); ++k)
        m_proven[k].store(false, std::memory_order_relaxed);
}
