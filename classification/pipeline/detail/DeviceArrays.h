#pragma once

// The device arrays a context owns, each released with the context or replaced by the
// operation that allocates it anew.

#include "pipeline/detail/DeviceBackend.h"

#include <cstdint>
#include <utility>

namespace quillant::pipeline {

template <class T>
class DeviceBuffer {
public:
    explicit DeviceBuffer(DeviceBackend& backend) : m_backend(&backend) {}
    ~DeviceBuffer() { reset(); }
    DeviceBuffer(const DeviceBuffer&) = delete;
    DeviceBuffer& operator=(const DeviceBuffer&) = delete;

    // Makes the array one of `count` records (contents undefined); returns false when the
    // device cannot hold them. The memory of a larger array held is reused: buffers stay
    // allocated from step to step instead of being freed and faulted in again.
    bool allocate(std::int64_t count)
    {
        if (m_data && count <= m_capacity) {
            m_count = count < 0 ? 0 : count;
            return true;
        }
        reset();
        if (count <= 0)
            return true;
        m_data = static_cast<T*>(m_backend->allocate(static_cast<std::size_t>(count) * sizeof(T)));
        if (!m_data)
            return false;
        m_count = m_capacity = count;
        return true;
    }
    void reset()
    {
        if (m_data)
            m_backend->release(m_data);
        m_data = nullptr;
        m_count = m_capacity = 0;
    }
    void swap(DeviceBuffer& other)
    {
        std::swap(m_data, other.m_data);
        std::swap(m_count, other.m_count);
        std::swap(m_capacity, other.m_capacity);
    }
    T* get() const { return m_data; }
    std::int64_t size() const { return m_count; }
    // Bytes held, and the bytes more that an array of `count` records would take.
    std::uint64_t bytes() const { return bytesFor(m_capacity); }
    double growthFor(double count) const { return count > m_capacity ? (count - m_capacity) * sizeof(T) : 0.0; }
    static constexpr std::uint64_t bytesFor(std::int64_t count)
    {
        return static_cast<std::uint64_t>(count) * sizeof(T);
    }

private:
    DeviceBackend* m_backend;
    T* m_data = nullptr;
    std::int64_t m_count = 0;
    std::int64_t m_capacity = 0;
};

struct DeviceArrays {
    explicit DeviceArrays(DeviceBackend& b)
        : points(b), x(b), y(b), z(b), nx(b), ny(b), nz(b), hindex(b), cls(b), clsOut(b), last(b), indexToGroup(b),
          groups(b), groupCoordinates(b), neighbours(b), groundModel(b), groundModelBefore(b), inputClasses(b),
          cellChanged(b), cellActive(b), cellLowest(b), cellHeights(b), groundCount(b), groundPartEnd(b), groundPosition(b), groundX(b),
          groundY(b), groundZ(b), places(b), cellNumber(b), scratchDoubles(b), scratchFloats(b), columnFirst(b),
          columnEnd(b)
    {
    }
    // Records in point order, on their way to the device or back (only where the device is not
    // the host's memory).
    DeviceBuffer<CF_Point> points;
    // The points in sorted order, one array per field, from one decomposition to the next.
    DeviceBuffer<double> x, y, z, nx, ny, nz;
    DeviceBuffer<float> hindex;
    DeviceBuffer<std::int32_t> cls;                       // the classes as a pass begins
    DeviceBuffer<std::int32_t> clsOut;                    // the classes a pass writes
    DeviceBuffer<std::int32_t> last;
    DeviceBuffer<CF_IndexToGroup> indexToGroup;           // per sorted position
    DeviceBuffer<CF_DecompositionGroups> groups;          // per occupied cell
    DeviceBuffer<CF_GroupCoordinates> groupCoordinates;   // per occupied cell
    DeviceBuffer<std::int32_t> neighbours;                // per occupied cell, 9 or 27 slots
    DeviceBuffer<CF_GroundModel> groundModel;             // per cell of the grid, occupied or not
    DeviceBuffer<CF_GroundModel> groundModelBefore;       // spreading reads the pass's starting state
    DeviceBuffer<int> inputClasses;
    DeviceBuffer<std::uint8_t> cellChanged;               // per occupied cell, of the repeated passes
    DeviceBuffer<std::uint8_t> cellActive;
    DeviceBuffer<double> cellLowest;                      // per occupied cell, of the ground growth
    DeviceBuffer<HeightRange> cellHeights;                // per occupied cell, of the height index
    // The ground index of the growth (GroundIndex): per cell, and per sorted position.
    DeviceBuffer<std::int32_t> groundCount;
    DeviceBuffer<std::int32_t> groundPartEnd;             // per cell, one per part of a wide cell
    DeviceBuffer<std::int32_t> groundPosition;
    DeviceBuffer<double> groundX, groundY, groundZ;
    // Work arrays of the decomposition.
    DeviceBuffer<std::int64_t> places;                    // per point: the place of its cell, the sort key
    DeviceBuffer<std::int32_t> cellNumber;                // per sorted position: its cell + 1, then where it was
    DeviceBuffer<double> scratchDoubles;                  // a field on its way into the new order
    DeviceBuffer<float> scratchFloats;
    DeviceBuffer<std::int32_t> columnFirst;               // per column of the grid: its occupied cells
    DeviceBuffer<std::int32_t> columnEnd;

    void release()
    {
        forEach(*this, [](auto& a) { a.reset(); });
    }
    // Every array the context holds, in bytes.
    std::uint64_t bytes() const
    {
        std::uint64_t total = 0;
        forEach(*this, [&](const auto& a) { total += a.bytes(); });
        return total;
    }

private:
    template <class Self, class F>
    static void forEach(Self& a, F&& f)
    {
        f(a.points), f(a.x), f(a.y), f(a.z), f(a.nx), f(a.ny), f(a.nz), f(a.hindex), f(a.cls), f(a.clsOut), f(a.last),
            f(a.indexToGroup), f(a.groups), f(a.groupCoordinates), f(a.neighbours), f(a.groundModel),
            f(a.groundModelBefore), f(a.inputClasses), f(a.cellChanged), f(a.cellActive), f(a.cellLowest),
            f(a.cellHeights), f(a.groundCount), f(a.groundPartEnd), f(a.groundPosition), f(a.groundX), f(a.groundY), f(a.groundZ),
            f(a.places), f(a.cellNumber), f(a.scratchDoubles), f(a.scratchFloats), f(a.columnFirst),
            f(a.columnEnd);
    }
};

} // namespace quillant::pipeline
