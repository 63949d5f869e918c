#pragma once
// The grid index of one cube, relative to the cube of the cache origin. Plain value.
#include <QHashFunctions>
#include <QtGlobal>

class PointCacheBoxIndex {
public:
    static constexpr quint32 MAX_EXPECTED_INDEX = 1000000;

    PointCacheBoxIndex() = default;
    PointCacheBoxIndex(int x, int y, int z) : x(x), y(y), z(z) {}

    int getX() const { return x; }
    int getY() const { return y; }
    int getZ() const { return z; }
    bool operator==(const PointCacheBoxIndex& o) const { return x == o.x && y == o.y && z == o.z; }
    bool operator!=(const PointCacheBoxIndex& o) const { return !(*this == o); }

private:
    int x = 0;
    int y = 0;
    int z = 0;
};

// Unsigned 32-bit arithmetic: each component modulo 1000000, then x + y * 10^6 + z * 10^12,
// all modulo 2^32 (10^12 mod 2^32 = 3567587328).
inline size_t qHash(const PointCacheBoxIndex& index, size_t seed = 0)
{
    const quint32 m = PointCacheBoxIndex::MAX_EXPECTED_INDEX;
    const quint32 x = quint32(index.getX()) % m;
    const quint32 y = quint32(index.getY()) % m;
    const quint32 z = quint32(index.getZ()) % m;
    return size_t(quint32(x + y * 1000000u + z * 3567587328u)) ^ seed;
}
