// The CPU back end: the pipeline's "device" is host memory and its kernels run on the cores
// through the context's kept team (CpuCores.h). A launch of B blocks of T threads becomes jobs
// of T items (or fewer, where that would leave the team too few to share), handed out as a GPU
// hands blocks to its multiprocessors; a kernel whose items all cost about the same (kEvenWork)
// is cut into a few contiguous shares a thread. The free memory it reports is the host's
// available memory within the process's limits, or a setting (tests drive the shortage paths
// with it), and an optional launch width limit lets tests drive the "too many resources" path.

#include "pipeline/detail/CpuCores.h"
#include "pipeline/detail/DeviceBackend.h"
#include "pipeline/detail/HostMemory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace quillant::pipeline {
namespace {

constexpr int kCpuMaxThreadsPerBlock = 1024;   // the block size a current GPU offers
constexpr int kLaunchOutOfResources = 7;
constexpr Bounds kEmptyBounds{{1e308, 1e308, 1e308}, {-1e308, -1e308, -1e308}};
constexpr std::int64_t kMinItemsPerThread = 2048;
constexpr std::int64_t kChunksPerThread = 64;
// Contiguous shares a thread of a launch of even work: few enough for the prefetcher to follow
// each, enough that a thread the system stops holds back only a small part of the launch.
constexpr std::int64_t kEvenSharesPerThread = 4;
constexpr int kSortDigitBits = 16;   // the widest digit of a pass of the sort: 65,536 counts a slice

class OmpBackend final : public DeviceBackend {
public:
    explicit OmpBackend(CpuCores& cores) : m_cores(cores)
    {
        if (const char* env = std::getenv("QUILLANT_CPU_FREE_MEMORY"))
            m_freeMemory = std::strtoull(env, nullptr, 10);
    }

    bool isGpu() const override { return false; }
    std::string name() const override
    {
        return "CPU (OpenMP, " + std::to_string(m_cores.threads()) + " threads)";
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
        const boundsAt at{x, y, z};
        const mergeBounds merge;
        return reduceSlices(n, kEmptyBounds, merge, [&](std::int64_t begin, std::int64_t end) {
            Bounds b = kEmptyBounds;
            for (std::int64_t i = begin; i < end; ++i)
                b = merge(b, at(static_cast<int>(i)));
            return b;
        });
    }
    void sortByGroup(std::int64_t* places, CF_IndexToGroup* itg, int n) override
    {
        countingSortByGroup(places, itg, n);
    }
    // The beginnings counted slice by slice, then each slice numbers its positions from the
    // count of the slices before it: two reads of the places on all cores.
    void numberCells(const std::int64_t* places, std::int32_t* cellNumber, int n) override
    {
        if (n <= 0)
            return;
        const int slices = teamFor(n / kMinItemsPerThread + 1);
        m_sliceBeginnings.assign(static_cast<std::size_t>(slices), 0);
        auto begins = [places](std::int64_t i) { return i == 0 || places[i] != places[i - 1] ? 1 : 0; };
        m_cores.slices(n, slices, [&](int s, std::int64_t begin, std::int64_t end) {
            std::int32_t count = 0;
            for (std::int64_t i = begin; i < end; ++i)
                count += begins(i);
            m_sliceBeginnings[static_cast<std::size_t>(s)] = count;
        });
        m_cores.slices(n, slices, [&](int s, std::int64_t begin, std::int64_t end) {
            std::int32_t number = 0;
            for (int t = 0; t < s; ++t)
                number += m_sliceBeginnings[static_cast<std::size_t>(t)];
            for (std::int64_t i = begin; i < end; ++i) {
                number += begins(i);
                cellNumber[i] = number;
            }
        });
    }
    std::int64_t countClass(const std::int32_t* classes, int n, int cls) override
    {
        return countSlices(n, [&](std::int64_t i) { return classes[i] == cls; });
    }
    std::int64_t countGroundless(const CF_GroundModel* model, std::int64_t n) override
    {
        const nogroundgroups groundless;
        return countSlices(n, [&](std::int64_t i) { return groundless(model[i]); });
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

private:
    // The calling thread alone for one share of work, or the whole team (CpuCores::slicesFor).
    int teamFor(std::int64_t wanted) const { return m_cores.slicesFor(wanted, 2); }

    // The reduction of `slice(begin, end)` over the slices of 0 .. n-1, merged in slice order.
    template <class T, class Merge, class Slice>
    T reduceSlices(std::int64_t n, T empty, const Merge& merge, const Slice& slice)
    {
        return m_cores.reduceSlices(n, 2 * kMinItemsPerThread, std::move(empty), merge, slice);
    }
    template <class Test>
    std::int64_t countSlices(std::int64_t n, const Test& test)
    {
        return reduceSlices(n, std::int64_t(0), [](std::int64_t a, std::int64_t b) { return a + b; },
                            [&](std::int64_t begin, std::int64_t end) {
                                std::int64_t count = 0;
                                for (std::int64_t i = begin; i < end; ++i)
                                    count += test(i) ? 1 : 0;
                                return count;
                            });
    }

    // Large copies (whole point arrays, every step) are split over the cores.
    void copy(void* dst, const void* src, std::size_t bytes)
    {
        constexpr std::size_t kChunk = std::size_t(1) << 20;
        if (bytes < 2 * kChunk) {
            if (bytes)
                std::memcpy(dst, src, bytes);
            return;
        }
        const std::size_t chunks = (bytes + kChunk - 1) / kChunk;
        m_cores.run(chunks, m_cores.threads(), [&](std::size_t c, int) {
            const std::size_t at = c * kChunk;
            std::memcpy(static_cast<char*>(dst) + at, static_cast<const char*>(src) + at,
                        at + kChunk < bytes ? kChunk : bytes - at);
        });
    }

    // A stable sort by cell in passes of a counting sort, from the lowest digit of the cell's
    // place to the highest (one pass for a few thousand cells, two for a few million, as
    // many as the places need): every slice of the array counts the digits of its records,
    // the counts become first positions digit by digit and, within a digit, slice by slice
    // (the slices share the digits), and each slice then moves its records in order. Every
    // pass keeps the order of equal digits, so the result is that of a stable comparison sort.
    void countingSortByGroup(std::int64_t* places, CF_IndexToGroup* itg, int n)
    {
        if (n < 2)
            return;
        struct Extremes {
            std::int64_t lo, hi;
        };
        const Extremes extremes = reduceSlices(
            n, Extremes{places[0], places[0]},
            [](const Extremes& a, const Extremes& b) { return Extremes{std::min(a.lo, b.lo), std::max(a.hi, b.hi)}; },
            [&](std::int64_t begin, std::int64_t end) {
                Extremes e{places[begin], places[begin]};
                for (std::int64_t i = begin; i < end; ++i) {
                    e.lo = std::min(e.lo, places[i]);
                    e.hi = std::max(e.hi, places[i]);
                }
                return e;
            });
        const std::int64_t lo = extremes.lo;
        const std::uint64_t span = static_cast<std::uint64_t>(extremes.hi - lo);
        if (span == 0)
            return;   // one cell: the order stands
        int bits = 0;
        while (bits < 64 && (span >> bits) != 0)
            ++bits;
        const int passes = (bits + kSortDigitBits - 1) / kSortDigitBits;
        const int digitBits = (bits + passes - 1) / passes;
        const std::int64_t digits = std::int64_t(1) << digitBits;
        const int slices = teamFor(n / kMinItemsPerThread + 1);
        int* table = m_sortCounts.ensure<int>(slices * digits);
        std::int64_t* blockTotals = m_sortBlockTotals.ensure<std::int64_t>(slices);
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
            // The digits slice s first places: d0 .. d1.
            auto digitRange = [&](std::int64_t s) { return std::pair{s * digits / slices, (s + 1) * digits / slices}; };
            m_cores.slices(n, slices, [&](int s, std::int64_t begin, std::int64_t end) {
                int* counts = table + s * digits;
                std::fill(counts, counts + digits, 0);
                for (std::int64_t i = begin; i < end; ++i)
                    ++counts[digitOf(fromPlaces[i])];
            });
            m_cores.run(static_cast<std::size_t>(slices), slices, [&](std::size_t s, int) {
                const auto [d0, d1] = digitRange(static_cast<std::int64_t>(s));
                std::int64_t total = 0;
                for (std::int64_t d = d0; d < d1; ++d)
                    for (std::int64_t t = 0; t < slices; ++t)
                        total += table[t * digits + d];
                blockTotals[s] = total;
            });
            m_cores.run(static_cast<std::size_t>(slices), slices, [&](std::size_t s, int) {
                const auto [d0, d1] = digitRange(static_cast<std::int64_t>(s));
                std::int64_t position = 0;
                for (std::size_t t = 0; t < s; ++t)
                    position += blockTotals[t];
                for (std::int64_t d = d0; d < d1; ++d) {
                    for (std::int64_t t = 0; t < slices; ++t) {
                        const int count = table[t * digits + d];
                        table[t * digits + d] = static_cast<int>(position);
                        position += count;
                    }
                }
            });
            m_cores.slices(n, slices, [&](int s, std::int64_t begin, std::int64_t end) {
                int* counts = table + s * digits;
                for (std::int64_t i = begin; i < end; ++i) {
                    const int to = counts[digitOf(fromPlaces[i])]++;
                    toRecords[to] = fromRecords[i];
                    toPlaces[to] = fromPlaces[i];
                }
            });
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
        const int team = teamFor((items + perThread - 1) / perThread);
        if (team <= 1) {
            for (int i = 0; i < n; ++i)
                kernel(i);
            return;
        }
        // Blocks of the launch's size, or smaller where that would leave the team too few to
        // share (launches over cells, whose work differs from cell to cell).
        const std::int64_t shared = items / (static_cast<std::int64_t>(team) * kChunksPerThread);
        std::int64_t chunk = std::max<std::int64_t>(1, std::min<std::int64_t>(blockSize, shared));
        // A launch whose items all cost the same (moving the points' fields, numbering the cells)
        // is bound by memory: a few contiguous shares a thread, which its prefetcher follows.
        if constexpr (requires { Kernel::kEvenWork; })
            chunk = (items + team * kEvenSharesPerThread - 1) / (team * kEvenSharesPerThread);
        // A launch that passes over most of its items (they cost a test each) would spend its
        // time drawing blocks: with plenty of them, blocks of a sixty-fourth of a thread's share,
        // which spread the few busy items just as well.
        if constexpr (requires { kernel.mostlyIdle(); })
            if (kernel.mostlyIdle() && chunk == blockSize)
                chunk = std::max<std::int64_t>(chunk, shared);
        const std::int64_t jobs = (items + chunk - 1) / chunk;
        m_cores.run(static_cast<std::size_t>(jobs), team, [&kernel, chunk, n](std::size_t j, int) {
            const std::int64_t begin = static_cast<std::int64_t>(j) * chunk;
            const int end = static_cast<int>(std::min<std::int64_t>(n, begin + chunk));
            for (int i = static_cast<int>(begin); i < end; ++i)
                kernel(i);
        });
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

    CpuCores& m_cores;
    std::uint64_t m_freeMemory = 0;
    int m_launchLimit = 0;
    bool m_pendingOutOfResources = false;
    int m_simulatedError = 0;
    std::string m_simulatedText;
};

} // namespace

std::unique_ptr<DeviceBackend> makeOmpBackend(CpuCores& cores)
{
    return std::make_unique<OmpBackend>(cores);
}

} // namespace quillant::pipeline
