#include "PointsInternal/BuildChunk.h"

#include "PointsInternal/CubeCounter.h"

#include "las/LasPointBlock.h"

#include <algorithm>
#include <type_traits>

static_assert(std::is_trivially_copyable_v<PointCacheBoxIndex> && std::is_trivially_destructible_v<PointCacheBoxIndex>,
              "the builder assigns cube indices into raw memory");

SBuildChunk::SBuildChunk(int capacity, bool idsAndLasts)
    : coords(std::make_unique_for_overwrite<float[]>(3 * std::size_t(capacity)))
    , colours(std::make_unique_for_overwrite<SRGBA[]>(std::size_t(capacity)))
    , intensities(std::make_unique_for_overwrite<float[]>(std::size_t(capacity)))
    , classes(std::make_unique_for_overwrite<ClassCode[]>(std::size_t(capacity)))
    , ids(idsAndLasts ? std::make_unique_for_overwrite<int[]>(std::size_t(capacity)) : nullptr)
    , lasts(idsAndLasts ? std::make_unique_for_overwrite<bool[]>(std::size_t(capacity)) : nullptr)
    , cubes(static_cast<PointCacheBoxIndex*>(::operator new[](std::size_t(capacity) * sizeof(PointCacheBoxIndex))))
    , owners(std::make_unique_for_overwrite<quint8[]>(std::size_t(capacity)))
    , capacity(capacity)
    , records(std::make_unique<LasPointBlock>())
{
}

SBuildChunk::~SBuildChunk() = default;
SBuildChunk::SBuildChunk(SBuildChunk&&) noexcept = default;
SBuildChunk& SBuildChunk::operator=(SBuildChunk&&) noexcept = default;

void SBuildChunk::reserve(int n)
{
    if (n <= capacity)
        return;
    SBuildChunk larger(n, ids != nullptr);
    coords = std::move(larger.coords);
    colours = std::move(larger.colours);
    intensities = std::move(larger.intensities);
    classes = std::move(larger.classes);
    ids = std::move(larger.ids);
    lasts = std::move(larger.lasts);
    cubes = std::move(larger.cubes);
    owners = std::move(larger.owners);
    capacity = n;
}

void SBuildChunk::readRecords(const LasReader& reader, std::uint64_t first, std::size_t n, const TakeRecords& take)
{
    for (std::size_t at = 0; at < n;) {
        const std::size_t m = std::min<std::size_t>(kRecordBlock, n - at);
        CubeCounter::readRecords(reader, first + at, m, *records);
        take(records->points.data(), m, at);
        at += m;
    }
}
