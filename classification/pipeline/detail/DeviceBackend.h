#pragma once

// What the device context needs of a device: memory, copies, the launch of a kernel with a
// given block size, the error state, and the few parallel algorithms (extremes, sort, counts).
// Implemented by the CPU back end (always) and the CUDA back end (when built). The
// context owns one and uses it from its one thread.

#include "pipeline/InternalClassificatorsGPU_data.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace quillant::pipeline {

// Result of waiting for the device.
struct DeviceStatus {
    int code = 0;                       // 0: none
    bool tooManyResources = false;      // the launch asked for more than a block can have
    std::string text;                   // the device's error text
};

class DeviceBackend {
public:
    virtual ~DeviceBackend() = default;

    virtual bool isGpu() const = 0;
    virtual std::string name() const = 0;
    virtual int deviceCount() = 0;
    virtual std::string selectDevice(int index) = 0;   // returns the device's name
    virtual int maxThreadsPerBlock() = 0;
    virtual std::uint64_t freeMemory() = 0;
    virtual std::uint64_t heapLimit() = 0;
    virtual std::uint64_t stackLimit() = 0;

    virtual void* allocate(std::size_t bytes) = 0;     // nullptr when the device cannot
    virtual void release(void* p) noexcept = 0;
    virtual void copyToDevice(void* dst, const void* src, std::size_t bytes) = 0;
    virtual void copyToHost(void* dst, const void* src, std::size_t bytes) = 0;
    virtual void copyOnDevice(void* dst, const void* src, std::size_t bytes) = 0;

    virtual DeviceStatus synchronize() = 0;

    // Smallest and largest of the coordinates (n > 0).
    virtual Bounds findLimits(const double* x, const double* y, const double* z, int n) = 0;
    // Sorts the records by the places of their cells, moving both arrays (stable).
    virtual void sortByGroup(std::int64_t* places, CF_IndexToGroup* itg, int n) = 0;
    // After the sort: the number of the cell at every sorted position, from 1 (a cell begins
    // where the place differs from the one before; the numbers are the running count of the
    // beginnings).
    virtual void numberCells(const std::int64_t* places, std::int32_t* cellNumber, int n) = 0;
    virtual std::int64_t countClass(const std::int32_t* classes, int n, int cls) = 0;
    virtual std::int64_t countGroundless(const CF_GroundModel* model, std::int64_t n) = 0;

    // One launch over `items` items with `threads` threads per block; errors show at
    // synchronize().
#define QUILLANT_DECLARE_LAUNCH(K) virtual void launch(const K& kernel, std::int64_t items, int threads) = 0;
    QUILLANT_PIPELINE_KERNELS(QUILLANT_DECLARE_LAUNCH)
#undef QUILLANT_DECLARE_LAUNCH

    // CPU back-end settings; the CUDA back end ignores them.
    virtual void setFreeMemoryOverride(std::uint64_t) {}
    virtual void setLaunchThreadLimit(int) {}
    virtual void setSimulatedError(int, const std::string&) {}
};

class CpuCores;
// Runs its kernels on `cores`, which must outlive it.
std::unique_ptr<DeviceBackend> makeOmpBackend(CpuCores& cores);
// Null when the CUDA back end was not built or no usable CUDA device is present.
std::unique_ptr<DeviceBackend> makeCudaBackend();
// `inner`, with every call timed and a table of the times written to standard error at the end.
std::unique_ptr<DeviceBackend> makeProfiledBackend(std::unique_ptr<DeviceBackend> inner);

} // namespace quillant::pipeline
