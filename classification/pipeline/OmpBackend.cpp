// The CPU back end: the pipeline's "device" is host memory and its kernels run on all cores
// through OpenMP. A launch of B blocks of T threads becomes a loop over the items whose
// chunks of T items are handed out dynamically, as a GPU hands blocks to its multiprocessors.
// The free memory it reports is the host's available memory within the process's limits, or a
// setting (tests drive the shortage paths with it), and an optional launch width limit lets
// tests drive the "too many resources" path.

#include "pipeline/detail/DeviceBackend.h"
#include "pipeline/detail/HostMemory.h"

#include <thrust/count.h>
#include <thrust/execution_policy.h>
#include <thrust/iterator/counting_iterator.h>
#include <thrust/scan.h>
#include <thrust/transform_reduce.h>
#include <thrust/sort.h>
#include <thrust/system/omp/execution_policy.h>
#include <thrust/transform.h>

#include <omp.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

namespace quillant::pipeline {
namespace {

constexpr int kCpuMaxThreadsPerBlock = 1024;   // the block size a current GPU offers
constexpr int kLaunchOutOfResources = 7;
constexpr Bounds kEmptyBounds{{1e308, 1e308, 1e308}, {-1e308, -1e308, -1e308}};
constexpr std::int64_t kMinItemsPerThread = 2048;
constexpr std::int64_t kChunksPerThread = 64;
constexpr std::int64_t kCountingSortCellsPerPoint = 4;   // wider ranges take the comparison sort

// A parallel algorithm on all cores, or on the calling thread alone for an input too small to
// be worth waking the others (on a busy machine that costs more than the work).
template <class Algorithm>
auto onCores(std::int64_t n, Algorithm&& algorithm)
{
    return n < 2 * kMinItemsPerThread ? algorithm(thrust::seq) : algorithm(thrust::omp::par);
}

class OmpBackend final : public DeviceBackend {
public:
    OmpBackend()
    {
        if (const char* env = std::getenv("QUILLANT_CPU_FREE_MEMORY"))
            m_freeMemory = std::strtoull(env, nullptr, 10);
    }

    bool isGpu() const override { return false; }
    std::string name() const override
    {
        return "CPU (OpenMP, " + std::to_string(threads()) + " threads)";
    }
    int deviceCount() override { return 1; }
    std::string selectDevice(int) override { return name(); }
    int maxThreadsPerBlock() override { return kCpuMaxThreadsPerBlock; }
    std::uint64_t freeMemory() override { return m_freeMemory ? m_freeMemory : availableHostMemory(); }
    std::uint64_t heapLimit() override { return 0; }
    std::uint64_t stackLimit() override { return 0; }

    void* allocate(std::size_t bytes) override { return allocateHostArray(bytes); }
    void release(void* p) noexcept override { std::free(p); }
    void copyToDevice(void* dst, const void* src, std::size_t bytes) override { copy(dst, src, bytes); }
    void copyToHost(void* dst, const void* src, std::size_t bytes) override { copy(dst, src, bytes); }
    void copyOnDevice(void* dst, const void* src, std::size_t bytes) override { copy(dst, src, bytes); }

    DeviceStatus synchronize() override
    {
        DeviceStatus status;
        if (m_simulatedError != 0) {
            status.code = m_simulatedError;
            status.text = m_simulatedText;
            m_simulatedError = 0;
        } else if (m_pendingOutOfResources) {
            status.code = kLaunchOutOfResources;
            status.tooManyResources = true;
            status.text = "too many resources requested for launch";
        }
        m_pendingOutOfResources = false;
        return status;
    }

    Bounds findLimits(const double* x, const double* y, const double* z, int n) override
    {
        return onCores(n, [&](auto policy) {
            return thrust::transform_reduce(policy, thrust::counting_iterator<int>(0),
                                            thrust::counting_iterator<int>(n),
                                            boundsAt{x, y, z}, kEmptyBounds, mergeBounds());
        });
    }
    void sortByGroup(std::int64_t* places, CF_IndexToGroup* itg, int n) override
    {
        if (!countingSortByGroup(places, itg, n))
            onCores(n, [&](auto policy) { thrust::stable_sort_by_key(policy, places, places + n, itg); });
    }
    void inclusiveScan(std::int32_t* values, int n) override
    {
        onCores(n, [&](auto policy) { thrust::inclusive_scan(policy, values, values + n, values); });
    }
    std::int64_t countClass(const std::int32_t* classes, int n, int cls) override
    {
        return onCores(n, [&](auto policy) { return thrust::count(policy, classes, classes + n, cls); });
    }
    std::int64_t countGroundless(const CF_GroundModel* model, std::int64_t n) override
    {
        return onCores(n, [&](auto policy) { return thrust::count_if(policy, model, model + n, nogroundgroups()); });
    }

#define QUILLANT_DEFINE_LAUNCH(K) \
    void launch(const K& kernel, std::int64_t items, int threads) override { run(kernel, items, threads); }
    QUILLANT_PIPELINE_KERNELS(QUILLANT_DEFINE_LAUNCH)
#undef QUILLANT_DEFINE_LAUNCH

    void setFreeMemoryOverride(std::uint64_t bytes) override { m_freeMemory = bytes; }
    void setLaunchThreadLimit(int threads) override { m_launchLimit = threads; }
    void setSimulatedError(int code, const std::string& text) override
    {
        m_simulatedError = code;
        m_simulatedText = text;
    }
    void setThreads(int threads) override
    {
        m_threads = threads;
        omp_set_num_threads(this->threads());   // also the thread count of the Thrust algorithms
    }

private:
    int threads() const { return m_threads > 0 ? m_threads : omp_get_max_threads(); }


    // Large copies (whole point arrays, every step) are split over the cores.
    void copy(void* dst, const void* src, std::size_t bytes) const
    {
        constexpr std::size_t kChunk = std::size_t(4) << 20;
        if (bytes < 2 * kChunk) {
            if (bytes)
                std::memcpy(dst, src, bytes);
            return;
        }
        const std::int64_t chunks = static_cast<std::int64_t>((bytes + kChunk - 1) / kChunk);
#pragma omp parallel for schedule(static) num_threads(threads())
        for (std::int64_t c = 0; c < chunks; ++c) {
            const std::size_t at = static_cast<std::size_t>(c) * kChunk;
            std::memcpy(static_cast<char*>(dst) + at, static_cast<const char*>(src) + at,
                        at + kChunk < bytes ? kChunk : bytes - at);
        }
    }

    // A stable counting sort by cell: every slice of the array counts its own cells, the
    // counts become first positions cell by cell and, within a cell, slice by slice, and each
    // slice then moves its records in order. The same order as a stable comparison sort.
    // False, changing nothing, when the cells span too wide a range for the counts.
    bool countingSortByGroup(std::int64_t* places, CF_IndexToGroup* itg, int n)
    {
        if (n < 2)
            return true;
        std::int64_t lo = places[0];
        std::int64_t hi = lo;
#pragma omp parallel for schedule(static) reduction(min : lo) reduction(max : hi) num_threads(threads())
        for (int i = 0; i < n; ++i) {
            lo = places[i] < lo ? places[i] : lo;
            hi = places[i] > hi ? places[i] : hi;
        }
        const std::int64_t range = hi - lo + 1;
        const std::int64_t countBudget = kCountingSortCellsPerPoint * static_cast<std::int64_t>(n) + 65536;
        if (range > countBudget)
            return false;
        std::int64_t slices = n / kMinItemsPerThread + 1;
        slices = std::min<std::int64_t>({slices, threads(), countBudget / range});
        slices = std::max<std::int64_t>(slices, 1);
        int* first = m_sortCounts.ensure<int>(slices * range);
        CF_IndexToGroup* source = m_sortRecords.ensure<CF_IndexToGroup>(n);
        std::int64_t* sourcePlaces = m_sortPlaces.ensure<std::int64_t>(n);
        if (!first || !source || !sourcePlaces)
            throw std::bad_alloc();
        std::memset(first, 0, sizeof(int) * static_cast<std::size_t>(slices * range));
        copy(source, itg, sizeof(CF_IndexToGroup) * static_cast<std::size_t>(n));
        copy(sourcePlaces, places, sizeof(std::int64_t) * static_cast<std::size_t>(n));
        auto sliceBegin = [&](std::int64_t s) { return static_cast<int>(s * n / slices); };
#pragma omp parallel for schedule(static, 1) num_threads(static_cast<int>(slices))
        for (std::int64_t s = 0; s < slices; ++s) {
            int* counts = first + s * range;
            for (int i = sliceBegin(s), end = sliceBegin(s + 1); i < end; ++i)
                ++counts[sourcePlaces[i] - lo];
        }
        int position = 0;
        for (std::int64_t c = 0; c < range; ++c) {
            for (std::int64_t s = 0; s < slices; ++s) {
                const int count = first[s * range + c];
                first[s * range + c] = position;
                position += count;
            }
        }
#pragma omp parallel for schedule(static, 1) num_threads(static_cast<int>(slices))
        for (std::int64_t s = 0; s < slices; ++s) {
            int* next = first + s * range;
            for (int i = sliceBegin(s), end = sliceBegin(s + 1); i < end; ++i) {
                const int to = next[sourcePlaces[i] - lo]++;
                itg[to] = source[i];
                places[to] = sourcePlaces[i];
            }
        }
        return true;
    }

    template <class Kernel>
    void run(const Kernel& kernel, std::int64_t items, int blockSize)
    {
        if (m_launchLimit < 0 || (m_launchLimit > 0 && blockSize > m_launchLimit)) {
            m_pendingOutOfResources = true;
            return;
        }
        const int n = static_cast<int>(items);
        // Small launches (few points, small clouds) are not worth waking the other cores for;
        // a launch over cells is, as each of its items works on the points of a cell.
        std::int64_t perThread = kMinItemsPerThread;
        if constexpr (requires { Kernel::kOverCells; })
            perThread = 1;
        const std::int64_t wanted = (items + perThread - 1) / perThread;
        const int team = static_cast<int>(wanted < threads() ? wanted : threads());
        // Blocks of the launch's size, or smaller where that would leave the team too few to
        // share (launches over cells, whose work differs from cell to cell).
        const std::int64_t shared = items / (static_cast<std::int64_t>(team > 1 ? team : 1) * kChunksPerThread);
        const int chunk = static_cast<int>(std::max<std::int64_t>(1, std::min<std::int64_t>(blockSize, shared)));
        if (team <= 1) {
            for (int i = 0; i < n; ++i)
                kernel(i);
            return;
        }
#pragma omp parallel for schedule(dynamic, chunk) num_threads(team)
        for (int i = 0; i < n; ++i)
            kernel(i);
    }

    // Work arrays of the counting sort, kept from sort to sort (a sort per decomposition).
    class Scratch {
    public:
        ~Scratch() { std::free(m_data); }
        template <class T>
        T* ensure(std::int64_t count)
        {
            const std::size_t bytes = sizeof(T) * static_cast<std::size_t>(count);
            if (bytes > m_bytes) {
                std::free(m_data);
                m_data = allocateHostArray(bytes);
                m_bytes = m_data ? bytes : 0;
            }
            return static_cast<T*>(m_data);
        }

    private:
        void* m_data = nullptr;
        std::size_t m_bytes = 0;
    };
    Scratch m_sortCounts, m_sortRecords, m_sortPlaces;

    std::uint64_t m_freeMemory = 0;
    int m_launchLimit = 0;
    int m_threads = 0;
    bool m_pendingOutOfResources = false;
    int m_simulatedError = 0;
    std::string m_simulatedText;
};

} // namespace

std::unique_ptr<DeviceBackend> makeOmpBackend()
{
    return std::make_unique<OmpBackend>();
}

} // namespace quillant::pipeline
