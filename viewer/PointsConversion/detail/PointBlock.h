#pragma once
// The block of points a conversion fills before handing it to the cube builder: arrays of
// coordinates (relative to the cache origin), colours, intensities, classes and, for LAS
// sources, record ids and last-return flags. Allocated once per job and never zeroed (every
// point is written before it is read). Used only inside this folder, by the conversion's thread.
#include "fileio/ClassCode.h"
#include "PointsConversion/detail/ConversionFailure.h"
#include "PointsInternal/CubeCacheWriter.h"

#include "Common/GeometryStructs.h"

#include <memory>

struct SPointBlock {
    SPointBlock(int capacity, bool withIdsAndLasts)
        : capacity(capacity)
        , coords(new float[size_t(capacity) * 3])
        , colors(new SRGBA[size_t(capacity)])
        , intensities(new float[size_t(capacity)])
        , classes(new ClassCode[size_t(capacity)])
        , ids(withIdsAndLasts ? new int[size_t(capacity)] : nullptr)
        , lasts(withIdsAndLasts ? new bool[size_t(capacity)] : nullptr)
        , cubes(new PointCacheBoxIndex[size_t(capacity)])
        , owners(new quint8[size_t(capacity)])
    {
    }

    void add(float x, float y, float z, SRGBA color, float intensity, ClassCode cls, int id = 0,
             bool isLast = false)
    {
        float* c = coords.get() + size_t(count) * 3;
        c[0] = x;
        c[1] = y;
        c[2] = z;
        colors[size_t(count)] = color;
        intensities[size_t(count)] = intensity;
        classes[size_t(count)] = cls;
        if (ids) {
            ids[size_t(count)] = id;
            lasts[size_t(count)] = isLast;
        }
        ++count;
    }
    bool full() const { return count == capacity; }

    // Hands the points to the writer and empties the block (nothing when it is empty); a
    // failure leaves as CacheWriteFailure.
    void writeTo(CubeCacheWriter& writer)
    {
        if (count > 0)
            asCacheWrite([&] {
                writer.writePoints(count, coords.get(), colors.get(), intensities.get(),
                                   classes.get(), ids.get(), lasts.get());
            });
        count = 0;
    }

    // Queues the points to the writer's build threads (which find their cubes in `cubes`);
    // the block must stay as it is (count included) until the writer's waitWritten(ticket) has
    // returned. 0 when it is empty.
    ParallelCubeBuilder::Ticket queueTo(CubeCacheWriter& writer)
    {
        if (count == 0)
            return 0;
        return writer.queuePoints(count, coords.get(), colors.get(), intensities.get(), classes.get(), ids.get(),
                                  lasts.get(), cubes.get(), owners.get());
    }

    int capacity = 0;
    int count = 0;
    std::unique_ptr<float[]> coords;
    std::unique_ptr<SRGBA[]> colors;
    std::unique_ptr<float[]> intensities;
    std::unique_ptr<ClassCode[]> classes;
    std::unique_ptr<int[]> ids;
    std::unique_ptr<bool[]> lasts;
    std::unique_ptr<PointCacheBoxIndex[]> cubes; // filled by the writer after queueTo
    std::unique_ptr<quint8[]> owners;            // the build thread of each point, likewise
};
