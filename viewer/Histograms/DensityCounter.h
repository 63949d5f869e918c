#pragma once
// Counts the points of point files into the cells of a density grid, kept in the counts
// file: width × height unsigned 32-bit little-endian counters, row by row from the top, the
// counter of position p at byte 4p. Grids whose counters fit the memory budget are counted
// in memory and written to the file at the end; larger ones are counted through a table of
// 64 (position, count) slots written back to the file, so memory never grows with the grid.
// Every write is checked: a failure throws std::runtime_error naming the file. One thread.
#include "Histograms/DensityGrid.h"
#include "las/LasPointBlock.h"

#include <QFile>

#include <array>
#include <atomic>
#include <functional>
#include <vector>

struct SDensityFilter {
    bool lastReturns = false;   // false: first returns (return number 0 or 1)
    bool keepOverlap = false;   // false: overlap points are skipped
};

class DensityCounter {
public:
    static constexpr std::size_t kTableSlots = 64;
    static constexpr quint64 kDefaultMemoryBudget = quint64(512) << 20;

    // Creates the counts file (all zeros) for the grid; throws naming the file when it cannot
    // be created or the disk has no room for it.
    DensityCounter(const SDensityGrid& grid, const QString& countsPath, quint64 memoryBudget = kDefaultMemoryBudget);

    bool inMemory() const { return !m_memory.empty(); }
    // Counts one file; false when it cannot be read (it adds nothing then) or the stop flag
    // was set. LAS and LAZ points pass the return and overlap filters; text points all count.
    // `progress`, when given, is told the share of the file read so far (0 to 1) after each
    // block of LAS or LAZ points, from the header's point count (a share only: nothing is
    // sized from it).
    using Progress = std::function<void(double share)>;
    bool collect(const QString& path, const SDensityFilter& filter, const std::atomic<bool>* stop = nullptr,
                 const Progress& progress = {});
    // Stores every count in the file and closes it.
    void finish();

    // The counters of the top-down row `row` from the finished file (any thread, own file).
    static void readRow(QFile& counts, const SDensityGrid& grid, std::uint32_t row, std::uint32_t* out);

    // Counting one cell position (tests drive the write-back table through it).
    void count(std::int64_t position);
    // Whether an LAS point is an overlap point: class 12 with no synthetic, key-point or
    // withheld flag (in formats 6-10 the overlap flag counts as class 12).
    static bool isOverlap(std::uint8_t classification, std::uint8_t classFlags)
    {
        constexpr std::uint8_t kOtherFlags = LasClassFlag::kSynthetic | LasClassFlag::kKeyPoint | LasClassFlag::kWithheld;
        return (classFlags & kOtherFlags) == 0 && (classification == 12 || (classFlags & LasClassFlag::kOverlap) != 0);
    }

private:
    bool collectLas(const QString& path, const SDensityFilter& filter, const std::atomic<bool>* stop,
                    const Progress& progress);
    template <typename Wanted>
    void countBlock(const LasPointBlock& block, bool keepOverlap, Wanted wanted);
    bool collectText(const QString& path, const std::atomic<bool>* stop);
    void flushTable();
    std::uint32_t stored(std::uint32_t position);
    void store(std::uint32_t position, std::uint32_t value);
    [[noreturn]] void fail(const QString& what) const;

    SDensityGrid m_grid;
    QFile m_file;
    std::vector<std::uint32_t> m_memory;
    // How many points ahead of its addition a counter in memory is fetched.
    static constexpr std::size_t kFetchAhead = 32;
    std::array<std::uint32_t, kTableSlots> positions{};
    std::array<std::uint32_t, kTableSlots> values{};
};
