// The CPU back end: the pipeline's "device" is host memory and its kernels run on all cores
// through OpenMP. A launch of B blocks of T threads becomes a loop over the items whose
// chunks of T items are handed out dynamically, as a GPU hands blocks to its multiprocessors;
// a kernel whose items all cost about the same (kEvenWork) gives each core one contiguous share.
// The free memory it reports is the host's available memory within the process's limits, or a
// setting (tests drive the shortage paths with it), and an optional launch width limit lets
// tests drive the "too many resources" path.

#include "pipeline/detail/DeviceBackend.h"
#include "pipeline/detail/HostMemory.h"

#include <thrust/count.h>
#include <thrust/execution_policy.h>
#include <thrust/iterator/counting_iterator.h>
#include <thrust/transform_reduce.h>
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
constexpr int kSortDigitBits = 16;   // the widest digit of a pass of the sort: 65,536 counts a core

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
        countingSortByGroup(places, itg, n);
    }
    // The beginnings counted slice by slice, then each slice numbers its positions from the
    // count of the slices before it: two reads of the places on all cores, where marking the
    // beginnings and a running sum (which Thrust's OpenMP back end makes on one thread) took
    // four passes, one of them on one core.
    void numberCells(const std::int64_t* places, std::int32_t* cellNumber, int n) override
    {
        if (n <= 0)
            return;
        const int team = teamFor(n / kMinItemsPerThread + 1);
        m_sliceBeginnings.assign(static_cast<std::size_t>(team), 0);
        auto begins = [places](int i) { return i == 0 || places[i] != places[i - 1] ? 1 : 0; };
#pragma omp parallel num_threads(team)
        {
            // The team may be smaller than asked: the slices follow the team it got.
            const std::int64_t slices = omp_get_num_threads();
            const std::int64_t s = omp_get_thread_num();
            const int begin = static_cast<int>(s * n / slices), end = static_cast<int>((s + 1) * n / slices);
            std::int32_t count = 0;
            for (int i = begin; i < end; ++i)
                count += begins(i);
            m_sliceBeginnings[static_cast<std::size_t>(s)] = count;
#pragma omp barrier
            std::int32_t number = 0;
            for (std::int64_t t = 0; t < s; ++t)
                number += m_sliceBeginnings[static_cast<std::size_t>(t)];
            for (int i = begin; i < end; ++i) {
                number += begins(i);
                cellNumber[i] = number;
            }
        }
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
    // The calling thread alone, or every core: a team smaller than the one before ends the
    // runtime's surplus threads, and the next full team starts them again (seventy thread starts
    // in a run of a 38,010-point tile, each waiting for a core on a busy machine). Waking the
    // whole team costs the same single wake as waking a few of it, and they share the work.
    int teamFor(std::int64_t wanted) const { return wanted < 2 ? 1 : threads(); }


    // Large copies (whole point arrays, every step) are split over the cores.
    void copy(void* dst, const void* src, std::size_t bytes) const
    {
        constexpr std::size_t kChunk = std::size_t(1) << 20;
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

    // A stable sort by cell in passes of a counting sort, from the lowest digit of the cell's
    // place to the highest (one pass for a few thousand cells, two for a few million, as
    // many as the places need): every slice of the array counts the digits of its records,
    // the counts become first positions digit by digit and, within a digit, slice by slice
    // (the cores share the digits), and each slice then moves its records in order. Every
    // pass keeps the order of equal digits, so the result is that of a stable comparison sort.
    void countingSortByGroup(std::int64_t* places, CF_IndexToGroup* itg, int n)
    {
        if (n < 2)
            return;
        std::int64_t lo = places[0];
        std::int64_t hi = lo;
        const int team = teamFor(n / kMinItemsPerThread + 1);
#pragma omp parallel for schedule(static) reduction(min : lo) reduction(max : hi) num_threads(team)
        for (int i = 0; i < n; ++i) {
            lo = places[i] < lo ? places[i] : lo;
            hi = places[i] > hi ? places[i] : hi;
        }
        const std::uint64_t span = static_cast<std::uint64_t>(hi - lo);
        if (span == 0)
            return;   // one cell: the order stands
        int bits = 0;
        while (bits < 64 && (span >> bits) != 0)
            ++bits;
        const int passes = (bits + kSortDigitBits - 1) / kSortDigitBits;
        const int digitBits = (bits + passes - 1) / passes;
        const std::int64_t digits = std::int64_t(1) << digitBits;
        int* table = m_sortCounts.ensure<int>(team * digits);
        std::int64_t* blockTotals = m_sortBlockTotals.ensure<std::int64_t>(team);
        CF_IndexToGroup* otherRecords = m_sortRecords.ensure<CF_IndexToGroup>(n);
        std::int64_t* otherPlaces = m_sortPlaces.ensure<std::int64_t>(n);
        if (!table || !blockTotals || !otherRecords || !otherPlaces)
            throw std::bad_alloc();
        // An odd number of passes starts from a copy, so that the last pass ends in the arrays.
        CF_IndexToGroup* fromRecords = itg;
        std::int64_t* fromPlaces = places;
        CF_IndexToGroup* toRecords = otherRecords;
        std::int64_t* toPlaces = otherPlaces;
        if (passes % 2 == 1) {
            copy(otherRecords, itg, sizeof(CF_IndexToGroup) * static_cast<std::size_t>(n));
            copy(otherPlaces, places, sizeof(std::int64_t) * static_cast<std::size_t>(n));
            std::swap(fromRecords, toRecords);
            std::swap(fromPlaces, toPlaces);
        }
        for (int pass = 0; pass < passes; ++pass) {
            const int shift = pass * digitBits;
            const std::uint64_t mask = static_cast<std::uint64_t>(digits - 1);
            auto digitOf = [&](std::int64_t place) {
                return static_cast<std::int64_t>((static_cast<std::uint64_t>(place - lo) >> shift) & mask);
            };
#pragma omp parallel num_threads(team)
            {
                // The team may be smaller than asked: the slices follow the team it got.
                const std::int64_t slices = omp_get_num_threads();
                const std::int64_t s = omp_get_thread_num();
                const int begin = static_cast<int>(s * n / slices), end = static_cast<int>((s + 1) * n / slices);
                int* counts = table + s * digits;
                std::fill(counts, counts + digits, 0);
                for (int i = begin; i < end; ++i)
                    ++counts[digitOf(fromPlaces[i])];
#pragma omp barrier
                const std::int64_t d0 = s * digits / slices, d1 = (s + 1) * digits / slices;
                std::int64_t total = 0;
                for (std::int64_t d = d0; d < d1; ++d)
                    for (std::int64_t t = 0; t < slices; ++t)
                        total += table[t * digits + d];
                blockTotals[s] = total;
#pragma omp barrier
                std::int64_t position = 0;
                for (std::int64_t t = 0; t < s; ++t)
                    position += blockTotals[t];
                for (std::int64_t d = d0; d < d1; ++d) {
                    for (std::int64_t t = 0; t < slices; ++t) {
                        const int count = table[t * digits + d];
                        table[t * digits + d] = static_cast<int>(position);
                        position += count;
                    }
                }
#pragma omp barrier
                for (int i = begin; i < end; ++i) {
                    const int to = counts[digitOf(fromPlaces[i])]++;
                    toRecords[to] = fromRecords[i];
                    toPlaces[to] = fromPlaces[i];
                }
            }
            std::swap(fromRecords, toRecords);
            std::swap(fromPlaces, toPlaces);
        }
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
        const int team = teamFor(wanted);
        // Blocks of the launch's size, or smaller where that would leave the team too few to
        // share (launches over cells, whose work differs from cell to cell).
        const std::int64_t shared = items / (static_cast<std::int64_t>(team > 1 ? team : 1) * kChunksPerThread);
        const int chunk = static_cast<int>(std::max<std::int64_t>(1, std::min<std::int64_t>(blockSize, shared)));
        if (team <= 1) {
            for (int i = 0; i < n; ++i)
                kernel(i);
            return;
        }
        // A launch that passes over most of its items (they cost a test each) would spend its
        // time on the shared counter of the dynamic hand-out: with plenty of blocks, each core
        // takes every team-th block instead, which spreads the few busy items just as well.
        // A launch whose items all cost the same (moving the points' fields, numbering the cells)
        // is bound by memory: each core streams one contiguous share, which its prefetcher
        // follows, with no counter to draw from.
        if constexpr (requires { Kernel::kEvenWork; }) {
#pragma omp parallel for schedule(static) num_threads(team)
            for (int i = 0; i < n; ++i)
                kernel(i);
            return;
        }
        bool fixedTurns = false;
        if constexpr (requires { kernel.mostlyIdle(); })
            fixedTurns = kernel.mostlyIdle() && chunk == blockSize;
        if (fixedTurns) {
#pragma omp parallel for schedule(static, chunk) num_threads(team)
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
    Scratch m_sortCounts, m_sortBlockTotals, m_sortRecords, m_sortPlaces;
    std::vector<std::int32_t> m_sliceBeginnings;   // of numberCells, slice by slice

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
