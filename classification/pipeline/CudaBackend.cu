// The CUDA back end: the pipeline's kernels on an NVIDIA GPU. Built when CMake finds nvcc,
// for the oldest architecture the toolkit supports plus PTX for later devices; used only when
// the CUDA runtime reports a device that can run that code.

#include "pipeline/detail/DeviceBackend.h"

#include <cuda_runtime.h>
#include <thrust/count.h>
#include <thrust/iterator/counting_iterator.h>
#include <thrust/execution_policy.h>
#include <thrust/for_each.h>
#include <thrust/scan.h>
#include <thrust/transform_reduce.h>
#include <thrust/sort.h>
#include <thrust/transform.h>

#include <string>

namespace quillant::pipeline {
namespace {

constexpr int kLaunchOutOfResources = 7;
constexpr Bounds kEmptyBounds{{1e308, 1e308, 1e308}, {-1e308, -1e308, -1e308}};

// One thread per item; threads beyond the last item drop out.
template <class Kernel>
__global__ void runKernel(Kernel kernel, std::int64_t items)
{
    const std::int64_t i = static_cast<std::int64_t>(blockIdx.x) * blockDim.x + threadIdx.x;
    if (i >= items)
        return;
    kernel(static_cast<int>(i));
}

class CudaBackend final : public DeviceBackend {
public:
    CudaBackend() { selectDevice(0); }

    bool isGpu() const override { return true; }
    std::string name() const override { return std::string("CUDA ") + m_props.name; }
    int deviceCount() override
    {
        int count = 0;
        if (cudaGetDeviceCount(&count) != cudaSuccess) {
            cudaGetLastError();
            return 0;
        }
        return count;
    }
    std::string selectDevice(int index) override
    {
        if (index >= 0 && index < deviceCount() && cudaSetDevice(index) == cudaSuccess)
            m_device = index;
        cudaGetDevice(&m_device);
        cudaGetDeviceProperties(&m_props, m_device);
        return m_props.name;
    }
    int maxThreadsPerBlock() override { return m_props.maxThreadsPerBlock; }
    std::uint64_t freeMemory() override
    {
        std::size_t free = 0, total = 0;
        if (cudaMemGetInfo(&free, &total) != cudaSuccess)
            cudaGetLastError();
        return free;
    }
    std::uint64_t heapLimit() override { return limit(cudaLimitMallocHeapSize); }
    std::uint64_t stackLimit() override { return limit(cudaLimitStackSize); }

    void* allocate(std::size_t bytes) override
    {
        void* p = nullptr;
        if (cudaMalloc(&p, bytes) != cudaSuccess) {
            cudaGetLastError();   // the caller reports the failure
            return nullptr;
        }
        return p;
    }
    void release(void* p) noexcept override { cudaFree(p); }
    void copyToDevice(void* dst, const void* src, std::size_t bytes) override
    {
        if (bytes)
            cudaMemcpy(dst, src, bytes, cudaMemcpyHostToDevice);
    }
    void copyToHost(void* dst, const void* src, std::size_t bytes) override
    {
        if (bytes)
            cudaMemcpy(dst, src, bytes, cudaMemcpyDeviceToHost);
    }
    void copyOnDevice(void* dst, const void* src, std::size_t bytes) override
    {
        if (bytes)
            cudaMemcpy(dst, src, bytes, cudaMemcpyDeviceToDevice);
    }

    DeviceStatus synchronize() override
    {
        cudaError_t e = cudaDeviceSynchronize();
        const cudaError_t last = cudaGetLastError();
        if (e == cudaSuccess)
            e = last;
        DeviceStatus status;
        if (e == cudaSuccess)
            return status;
        status.tooManyResources = e == cudaErrorLaunchOutOfResources;
        status.code = status.tooManyResources ? kLaunchOutOfResources : static_cast<int>(e);
        status.text = std::string(cudaGetErrorName(e)) + " - " + cudaGetErrorString(e);
        return status;
    }

    Bounds findLimits(const double* x, const double* y, const double* z, int n) override
    {
        return thrust::transform_reduce(thrust::device, thrust::counting_iterator<int>(0),
                                            thrust::counting_iterator<int>(n),
                                        boundsAt{x, y, z}, kEmptyBounds, mergeBounds());
    }
    void sortByGroup(std::int64_t* places, CF_IndexToGroup* itg, int n) override
    {
        thrust::stable_sort_by_key(thrust::device, places, places + n, itg);
    }
    void numberCells(const std::int64_t* places, std::int32_t* cellNumber, int n) override
    {
        thrust::for_each(thrust::device, thrust::counting_iterator<int>(0), thrust::counting_iterator<int>(n),
                         k_markGroupStarts{places, cellNumber});
        thrust::inclusive_scan(thrust::device, cellNumber, cellNumber + n, cellNumber);
    }
    std::int64_t countClass(const std::int32_t* classes, int n, int cls) override
    {
        return thrust::count(thrust::device, classes, classes + n, cls);
    }
    std::int64_t countGroundless(const CF_GroundModel* model, std::int64_t n) override
    {
        return thrust::count_if(thrust::device, model, model + n, nogroundgroups());
    }

#define QUILLANT_DEFINE_LAUNCH(K) \
    void launch(const K& kernel, std::int64_t items, int threads) override { run(kernel, items, threads); }
    QUILLANT_PIPELINE_KERNELS(QUILLANT_DEFINE_LAUNCH)
#undef QUILLANT_DEFINE_LAUNCH

private:
    template <class Kernel>
    void run(const Kernel& kernel, std::int64_t items, int threads)
    {
        const std::int64_t blocks = items / threads + 1;
        runKernel<<<static_cast<unsigned>(blocks), threads>>>(kernel, items);
    }

    static std::uint64_t limit(cudaLimit which)
    {
        std::size_t value = 0;
        if (cudaDeviceGetLimit(&value, which) != cudaSuccess)
            cudaGetLastError();
        return value;
    }

    int m_device = 0;
    cudaDeviceProp m_props{};
};

} // namespace

std::unique_ptr<DeviceBackend> makeCudaBackend()
{
    int count = 0;
    if (cudaGetDeviceCount(&count) != cudaSuccess || count == 0) {
        cudaGetLastError();
        return nullptr;
    }
    cudaDeviceProp props{};
    if (cudaGetDeviceProperties(&props, 0) != cudaSuccess) {
        cudaGetLastError();
        return nullptr;
    }
    if (props.major * 10 + props.minor < QUILLANT_CUDA_MIN_ARCH)
        return nullptr;   // older than the code this build carries
    return std::make_unique<CudaBackend>();
}

} // namespace quillant::pipeline
