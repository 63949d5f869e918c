// A back end that runs another and times what it is asked to do, call by call (each kernel
// by its name, the copies, sorts, scans and counts), and, when it goes, writes a table of
// the calls to standard error: count and wall time of each, the time between calls (the
// caller's own work, on one thread) and the whole life of the back end. The environment
// variable QUILLANT_PROFILE=1 puts it around the chosen back end; it is how the steps of a
// run are measured, and changes no result.

#include "pipeline/detail/DeviceBackend.h"

#include "fileio/NumberText.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace quillant::pipeline {
namespace {

// Every call goes on to m_inner with its arguments unchanged. Only the calls wrapped in timed get
// a row; the plain forwards, such as release and the limits, fall under "(between calls)". The
// entries are updated without a lock, so calls must come from one thread at a time.
class ProfiledBackend final : public DeviceBackend {
    using Clock = std::chrono::steady_clock;

    struct Entry {
        long long count = 0;
        double seconds = 0.0;
    };

    // Runs work and books its wall time under the label what, creating the entry on first use. The
    // result passes straight through, and a work that returns nothing goes the same way.
    template <class Work>
    auto timed(const char* what, Work&& work)
    {
        // Read before the map lookup, so the cost of finding or creating the entry counts as part
        // of the call.
        const auto start = Clock::now();
        // The booking sits in a destructor because it must happen after work has returned its
        // value; it also happens when work throws, so a failed call is still counted.
        struct Stop {
            // A reference into the map stays valid when other entries are added, as std::map does
            // not move its nodes.
            Entry& e;
            Clock::time_point start;
            ~Stop()
            {
                ++e.count;
                e.seconds += std::chrono::duration<double>(Clock::now() - start).count();
            }
        } stop{m_entries[what], start};
        return work();
    }

public:
    explicit ProfiledBackend(std::unique_ptr<DeviceBackend> inner) : m_inner(std::move(inner)) {}
    // The body runs while m_inner still exists; the inner back end is destroyed afterwards, so its
    // teardown is not part of the reported life.
    ~ProfiledBackend() override
    {
        const double life = std::chrono::duration<double>(Clock::now() - m_born).count();
        double inside = 0.0;
        // The map is ordered by name, so the entries are copied to a vector that can be sorted by
        // time, longest first.
        std::vector<std::pair<std::string, Entry>> rows(m_entries.begin(), m_entries.end());
        std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second.seconds > b.second.seconds; });
        std::fprintf(stderr, "%-30s %8s %10s\n", "pipeline call", "count", "seconds");
        for (const auto& [name, e] : rows) {
            inside += e.seconds;
            std::fprintf(stderr, "%-30s %8lld %10s\n", name.c_str(), e.count, NumberText::fixed(e.seconds, 4).c_str());
        }
        // What the timed calls leave over: a life of 10 s with 7.5 s inside calls prints 2.5000.
        std::fprintf(stderr, "%-30s %8s %10s\n", "(between calls)", "", NumberText::fixed(life - inside, 4).c_str());
        std::fprintf(stderr, "%-30s %8s %10s\n", "(life of the back end)", "", NumberText::fixed(life, 4).c_str());
    }

    bool isGpu() const override { return m_inner->isGpu(); }
    std::string name() const override { return m_inner->name(); }
    int deviceCount() override { return m_inner->deviceCount(); }
    std::string selectDevice(int index) override { return m_inner->selectDevice(index); }
    int maxThreadsPerBlock() override { return m_inner->maxThreadsPerBlock(); }
    std::uint64_t freeMemory() override { return timed("freeMemory", [&] { return m_inner->freeMemory(); }); }
    std::uint64_t heapLimit() override { return m_inner->heapLimit(); }
    std::uint64_t stackLimit() override { return m_inner->stackLimit(); }

    void* allocate(std::size_t bytes) override { return timed("allocate", [&] { return m_inner->allocate(bytes); }); }
    // Not timed: a first use of timed allocates a map entry, and an exception from that inside a
    // noexcept function would end the program.
    void release(void* p) noexcept override { m_inner->release(p); }
    void copyToDevice(void* dst, const void* src, std::size_t bytes) override
    {
        timed("copyToDevice", [&] { m_inner->copyToDevice(dst, src, bytes); });
    }
    void copyToHost(void* dst, const void* src, std::size_t bytes) override
    {
        timed("copyToHost", [&] { m_inner->copyToHost(dst, src, bytes); });
    }
    void copyOnDevice(void* dst, const void* src, std::size_t bytes) override
    {
        timed("copyOnDevice", [&] { m_inner->copyOnDevice(dst, src, bytes); });
    }
    // If the inner back end only queues its launches, the kernels' running time shows in the row
    // of the call that waits for them, not in their own rows.
    DeviceStatus synchronize() override { return timed("synchronize", [&] { return m_inner->synchronize(); }); }

    Bounds findLimits(const double* x, const double* y, const double* z, int n) override
    {
        return timed("findLimits", [&] { return m_inner->findLimits(x, y, z, n); });
    }
    void sortByGroup(std::int64_t* places, CF_IndexToGroup* itg, int n) override
    {
        timed("sortByGroup", [&] { m_inner->sortByGroup(places, itg, n); });
    }
    void numberCells(const std::int64_t* places, std::int32_t* cellNumber, int n) override
    {
        timed("numberCells", [&] { m_inner->numberCells(places, cellNumber, n); });
    }
    std::int64_t countClass(const std::int32_t* classes, int n, int cls) override
    {
        return timed("countClass", [&] { return m_inner->countClass(classes, n, cls); });
    }
    std::int64_t countGroundless(const CF_GroundModel* model, std::int64_t n) override
    {
        return timed("countGroundless", [&] { return m_inner->countGroundless(model, n); });
    }

// #K turns the kernel's type name into its row label, and the list supplies one override per
// kernel, so a kernel added to the list is timed without a change here.
#define QUILLANT_PROFILE_LAUNCH(K)                                                  \
    void launch(const K& kernel, std::int64_t items, int threads) override          \
    {                                                                               \
        timed(#K, [&] { m_inner->launch(kernel, items, threads); });                \
    }
    QUILLANT_PIPELINE_KERNELS(QUILLANT_PROFILE_LAUNCH)
#undef QUILLANT_PROFILE_LAUNCH

    void setFreeMemoryOverride(std::uint64_t bytes) override { m_inner->setFreeMemoryOverride(bytes); }
    // A launch that the inner back end turns down because of this limit still adds one to its
    // kernel's count.
    void setLaunchThreadLimit(int threads) override { m_inner->setLaunchThreadLimit(threads); }
    void setSimulatedError(int code, const std::string& text) override { m_inner->setSimulatedError(code, text); }

    std::unique_ptr<DeviceBackend> m_inner;
    std::map<std::string, Entry> m_entries;
    // Set when the wrapper is built, after the inner back end already exists, so creating that one
    // is not in the life either.
    Clock::time_point m_born = Clock::now();
};

} // namespace

// Takes ownership of inner, which must not be null: the forwards use it without a test.
std::unique_ptr<DeviceBackend> makeProfiledBackend(std::unique_ptr<DeviceBackend> inner)
{
    return std::make_unique<ProfiledBackend>(std::move(inner));
}

} // namespace quillant::pipeline
