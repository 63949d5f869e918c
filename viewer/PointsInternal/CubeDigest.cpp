#include "PointsInternal/CubeDigest.h"

#include "PointsInternal/detail/CubeFileLayout.h"

#include "Common/GeometryStructs.h"

#include <QFile>

#include <cstring>
#include <stdexcept>

using namespace CubeFileLayout;

namespace {

constexpr quint64 kP1 = 0x9E3779B185EBCA87ull;
constexpr quint64 kP2 = 0xC2B2AE3D27D4EB4Full;
constexpr quint64 kP3 = 0x165667B19E3779F9ull;
constexpr quint64 kP4 = 0x85EBCA77C2B2AE63ull;
constexpr quint64 kP5 = 0x27D4EB2F165667C5ull;

inline quint64 rotl(quint64 v, int r)
{
    return (v << r) | (v >> (64 - r));
}

inline quint64 word(const unsigned char* p)
{
    quint64 v;
    std::memcpy(&v, p, sizeof v);
    return qFromLittleEndian(v);
}

inline quint64 mixIn(quint64 acc, quint64 in)
{
    return rotl(acc + in * kP2, 31) * kP1;
}

// The hash of everything update() was given, as one run of bytes: the bytes of several arrays
// hash as the same bytes laid end to end.
class Hasher {
public:
    explicit Hasher(quint64 seed) : m_lane{seed + kP1 + kP2, seed + kP2, seed, seed - kP1} {}

    void update(const void* data, qint64 length)
    {
        auto p = static_cast<const unsigned char*>(data);
        m_total += quint64(length);
        if (m_pending > 0) {
            const qint64 take = std::min<qint64>(kStripe - m_pending, length);
            std::memcpy(m_tail + m_pending, p, std::size_t(take));
            m_pending += int(take);
            p += take;
            length -= take;
            if (m_pending < kStripe)
                return;
            stripe(m_tail);
            m_pending = 0;
        }
        for (; length >= kStripe; p += kStripe, length -= kStripe)
            stripe(p);
        std::memcpy(m_tail, p, std::size_t(length));
        m_pending = int(length);
    }

    quint64 value() const
    {
        quint64 h = rotl(m_lane[0], 1) + rotl(m_lane[1], 7) + rotl(m_lane[2], 12) + rotl(m_lane[3], 18);
        for (const quint64 lane : m_lane)
            h = (h ^ mixIn(0, lane)) * kP1 + kP4;
        h += m_total;
        int at = 0;
        for (; at + 8 <= m_pending; at += 8)
            h = rotl(h ^ mixIn(0, word(m_tail + at)), 27) * kP1 + kP4;
        for (; at < m_pending; ++at)
            h = rotl(h ^ (m_tail[at] * kP5), 11) * kP1;
        h ^= h >> 33;
        h *= kP2;
        h ^= h >> 29;
        h *= kP3;
        h ^= h >> 32;
        return h;
    }

private:
    static constexpr int kStripe = 32;
    void stripe(const unsigned char* p)
    {
        m_lane[0] = mixIn(m_lane[0], word(p));
        m_lane[1] = mixIn(m_lane[1], word(p + 8));
        m_lane[2] = mixIn(m_lane[2], word(p + 16));
        m_lane[3] = mixIn(m_lane[3], word(p + 24));
    }

    quint64 m_lane[4];
    unsigned char m_tail[kStripe] = {};
    int m_pending = 0;
    quint64 m_total = 0;
};

quint64 portionSeed(quint64 header, qint64 portion)
{
    return header ^ ((quint64(portion) + 1) * kP5);
}

[[noreturn]] void failFile(const QString& path, const std::string& what)
{
    throw std::runtime_error("CubeDigest - " + path.toStdString() + ": " + what);
}

} // namespace

quint64 CubeDigest::ofHeader(const char* header)
{
    Hasher h(kP3);
    h.update(header, kHeaderSize);
    return h.value();
}

quint64 CubeDigest::ofPortion(quint64 header, qint64 portion, const char* bytes, qint64 n, bool ids, bool lasts)
{
    Hasher h(portionSeed(header, portion));
    h.update(bytes, n * (kCoordBytes + kColorBytes + kIntensityBytes));
    // The classes are left out: the disk editor rewrites them in place.
    h.update(bytes + n * (kCoordBytes + kColorBytes + kIntensityBytes + kClassBytes),
             n * ((ids ? kIdBytes : 0) + (lasts ? kLastBytes : 0)));
    return h.value();
}

quint64 CubeDigest::ofPortion(quint64 header, qint64 portion, const float* coords, const SRGBA* colors,
                              const float* intensities, const int* ids, const bool* lasts, qint64 n)
{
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
    digest.portions.reserve(std::size_t((points + portionPoints - 1) / portionPoints));
    const char* body = image + kHeaderSize;
    for (qint64 first = 0, k = 0; first < points; first += portionPoints, ++k) {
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
    if (fields.portionSize <= 0 || fields.portionSize > kPortionPoints)
        failFile(path, "portion size " + std::to_string(fields.portionSize) + " is outside 1.."
                           + std::to_string(kPortionPoints));
    SCubeDigest digest;
    digest.header = ofHeader(header);
    digest.bytes = file.size();
    const qint64 record = pointRecordSize(fields.ids, fields.lasts);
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

CubeProof::CubeProof(SCubeDigest expected)
    : m_expected(std::move(expected)), m_proven(new std::atomic<bool>[m_expected.portions.size()])
{
    for (std::size_t k = 0; k < m_expected.portions.size(); ++k)
        m_proven[k].store(false, std::memory_order_relaxed);
}
