/*
 * Bins point files into a file of per-cell counters in one of two modes, chosen in the constructor
 * and told apart afterwards by whether m_memory is empty. collect() picks a reader by file kind,
 * turns each point into a cell position through the grid and adds one to that cell. In memory the
 * counters reach the file only in finish(); otherwise a small table of running totals is swapped
 * against the file as cells come and go. The order is construct, collect() once per input,
 * finish(), and then readRow() on the closed file through a QFile of the caller's own.
 */
#include "Histograms/DensityCounter.h"

#include "Common/LocalPath.h"
#include "pointread/TextPointFile.h"
#include "las/LasReader.h"

#include <QFileInfo>

#include <algorithm>
#include <QStorageInfo>
#include <QtEndian>

#include <algorithm>
#include <stdexcept>

DensityCounter::DensityCounter(const SDensityGrid& grid, const QString& countsPath, quint64 memoryBudget)
    : m_grid(grid), m_file(countsPath)
{
    const quint64 bytes = grid.cells() * 4;
    const QStorageInfo disk(QFileInfo(countsPath).absolutePath());
    // Checked before the open truncates, so a file already at this path keeps its contents when
    // room is short. A volume Qt cannot identify skips the check, and a full disk then shows up as
    // a failed write.
    if (disk.isValid() && quint64(disk.bytesAvailable()) < bytes)
        fail(QString("the disk has %1 MB free, the counts need %2 MB")
                 .arg(disk.bytesAvailable() >> 20)
                 .arg(bytes >> 20));
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::Truncate))
        fail(m_file.errorString());
    if (bytes <= memoryBudget) {
        // The spare also keeps the vector non-empty for a grid of no cells, which matters because
        // an empty m_memory means table mode everywhere else.
        m_memory.assign(std::size_t(grid.cells()) + 1, 0); // and a spare counter, never stored
        return;
    }
    // The zero counters in sequence, a block at a time.
    const std::vector<char> zeros(std::size_t(1) << 20, 0);
    // Table mode needs the whole file in place before the first point: stored() treats a read of
    // fewer than 4 bytes as an error, not as a zero counter.
    for (quint64 left = bytes; left > 0;) {
        const qint64 n = qint64(std::min<quint64>(left, zeros.size()));
        if (m_file.write(zeros.data(), n) != n)
            fail(m_file.errorString());
        left -= quint64(n);
    }
    if (!m_file.flush())
        fail(m_file.errorString());
}

void DensityCounter::fail(const QString& what) const
{
    throw std::runtime_error(("DensityCounter - " + m_file.fileName() + ": " + what).toStdString());
}

// A table slot holds a cell's full total, not an increment: it starts from the file's value and
// later overwrites it. A value of 0 marks a free slot, whatever its position says. Counters stop
// at UINT32_MAX instead of wrapping to 0, which would also make a slot look free.
void DensityCounter::count(std::int64_t position)
{
    if (position < 0)
        return;
    const std::uint32_t p = std::uint32_t(position);
    if (!m_memory.empty()) {
        std::uint32_t& c = m_memory[p];
        // Adds the comparison's result, 1 normally and 0 once the counter is full.
        c += c != UINT32_MAX;
        return;
    }
    for (std::size_t i = 0; i < kTableSlots; ++i) {
        if (values[i] != 0 && positions[i] == p) {
            values[i] += values[i] != UINT32_MAX;
            return;
        }
    }
    // The free slot with the highest number, else the most counted one (the lowest number
    // among equals) goes back to the file.
    std::size_t slot = kTableSlots;
    for (std::size_t i = kTableSlots; i-- > 0;) {
        if (values[i] == 0) {
            slot = i;
            break;
        }
    }
    if (slot == kTableSlots) {
        slot = std::size_t(std::max_element(values.begin(), values.end()) - values.begin());
        store(positions[slot], values[slot]);
    }
    positions[slot] = p;
    // The cell may have been counted and evicted earlier, so its total resumes from the file: a
    // stored 7 becomes 8 in the slot, a cell not met before becomes 1. The result is never 0, so
    // the slot is taken from here on.
    const std::uint32_t before = stored(p);
    values[slot] = before + (before != UINT32_MAX);
}

std::uint32_t DensityCounter::stored(std::uint32_t position)
{
    std::uint32_t le = 0;
    if (!m_file.seek(qint64(position) * 4) || m_file.read(reinterpret_cast<char*>(&le), 4) != 4)
        fail(QString("cannot read the counter of cell %1: %2").arg(position).arg(m_file.errorString()));
    return qFromLittleEndian(le);
}

void DensityCounter::store(std::uint32_t position, std::uint32_t value)
{
    const std::uint32_t le = qToLittleEndian(value);
    if (!m_file.seek(qint64(position) * 4) || m_file.write(reinterpret_cast<const char*>(&le), 4) != 4)
        fail(QString("cannot write the counter of cell %1: %2").arg(position).arg(m_file.errorString()));
}

// Stores the totals and frees the slots. The file is then up to date, and a later count() of the
// same cell reads its total back.
void DensityCounter::flushTable()
{
    for (std::size_t i = 0; i < kTableSlots; ++i) {
        if (values[i] != 0)
            store(positions[i], values[i]);
        values[i] = 0;
    }
}

// Returns false also when the stop flag is raised after the last point was read, so true means a
// whole file counted without a stop. An unknown kind gives false too.
bool DensityCounter::collect(const QString& path, const SDensityFilter& filter, const std::atomic<bool>* stop,
                             const Progress& progress)
{
    bool ok = false;
    switch (DensityPoints::kindOf(path)) {
    case DensityPoints::Kind::Las: ok = collectLas(path, filter, stop, progress); break;
    case DensityPoints::Kind::Text: ok = collectText(path, stop); break;
    case DensityPoints::Kind::Unknown: break;
    }
    // Done after failed or stopped files as well, so the table starts empty for the next one.
    if (m_memory.empty())
        flushTable();
    return ok && !(stop && stop->load(std::memory_order_relaxed));
}

template <typename Wanted>
void DensityCounter::countBlock(const LasPointBlock& block, bool keepOverlap, Wanted wanted)
{
    // Table mode takes points one by one; only the wanted ones reach count(), as each may cost a
    // seek and file access.
    if (m_memory.empty()) {
        for (const LasPoint& p : block.points) {
            if (wanted(p) && (keepOverlap || !isOverlap(p.classification, p.classFlags)))
                count(m_grid.position(p.x, p.y));
        }
        return;
    }
    // The counters in memory. Shuffled points make the filters' outcomes random: the loop
    // has no branch on them, a point that does not count goes to the spare last counter,
    // which is never stored. Over a grid larger than the caches shuffled points miss the
    // cache on nearly every counter: each point's counter is fetched as its cell is found
    // and added to kFetchAhead points later, so that many misses are in flight at once.
    const SDensityGrid grid = m_grid; // a copy: not read again after every store through `counts`
    std::uint32_t* counts = m_memory.data();
    const std::uint32_t spare = std::uint32_t(m_memory.size() - 1);
    std::uint32_t ahead[kFetchAhead]; // the counters fetched and not yet added to
    // The ring starts out pointing at the spare, so the first kFetchAhead turns, which have no
    // earlier point to add, change no cell.
    std::fill_n(ahead, kFetchAhead, spare);
    std::size_t i = 0;
    for (const LasPoint& p : block.points) {
        const std::int64_t at = grid.position(p.x, p.y);
        // Single & and | on bools evaluate every operand and so avoid the jumps that && and ||
        // would bring.
        const bool counted = wanted(p) & (keepOverlap | !isOverlap(p.classification, p.classFlags)) & (at >= 0);
        const std::uint32_t slot = counted ? std::uint32_t(at) : spare;
        __builtin_prefetch(counts + slot, 1);
        // The entry read here was put in kFetchAhead turns ago: turn 32 adds the point of turn 0,
        // then reuses its place.
        std::uint32_t& c = counts[ahead[i % kFetchAhead]];
        c += std::uint32_t(c != UINT32_MAX);
        ahead[i % kFetchAhead] = slot;
        ++i;
    }
    // The last 32 entries are still waiting. In a block of fewer points the places not reached
    // still name the spare, so draining the whole ring is right for any block size.
    for (const std::uint32_t slot : ahead) {
        std::uint32_t& c = counts[slot];
        c += std::uint32_t(c != UINT32_MAX);
    }
}

bool DensityCounter::collectLas(const QString& path, const SDensityFilter& filter, const std::atomic<bool>* stop,
                                const Progress& progress)
{
    std::unique_ptr<LasReader> reader;
    try {
        reader = std::make_unique<LasReader>(LocalPath::toBytes(path).toStdString());
    } catch (const std::exception&) {
        return false;
    }
    LasPointBlock block;
    const double claimed = double(reader->pointCount());
    double read = 0;
    for (;;) {
        // Only reading and progress are inside the try. An error of the counts file, thrown from
        // countBlock(), passes through to the caller instead of being taken for a damaged input.
        try {
            if (reader->readBlock(block) == 0)
                return true;
            read += double(block.points.size());
            // A header that claims too few points would give a share above 1, hence the cap; one
            // that claims none gives no progress.
            if (progress && claimed > 0)
                progress(std::min(1.0, read / claimed));
        } catch (const std::exception&) {
            return false; // what was counted before the damage stays
        }
        // The choice is made once per block, so each loop is compiled with its own test. Return 3
        // of 3 is a last return; a single return, 1 of 1, passes both tests.
        if (filter.lastReturns)
            countBlock(block, filter.keepOverlap, [](const LasPoint& p) { return p.returnNumber == p.numberOfReturns; });
        else
            countBlock(block, filter.keepOverlap, [](const LasPoint& p) { return p.returnNumber <= 1; });
        if (stop && stop->load(std::memory_order_relaxed))
            return false;
    }
}

bool DensityCounter::collectText(const QString& path, const std::atomic<bool>* stop)
{
    TextPointFile file(path);
    const TextPointFile::Opened opened = file.open();
    if (opened == TextPointFile::Opened::NoPointLine)
        return true; // nothing to count
    if (opened != TextPointFile::Opened::Points)
        return false;
    TextPointLine::SValues point;
    // Starting at 1 puts the first look at the stop flag after 65,536 points, and then again after
    // every further 65,536.
    for (std::uint64_t n = 1; file.next(point); ++n) {
        count(m_grid.position(point.x, point.y));
        if ((n & 0xFFFF) == 0 && stop && stop->load(std::memory_order_relaxed))
            return false;
    }
    // The loop ends when next() gives no more points; the error text tells a finished file from a
    // failed read.
    return file.readError().isEmpty();
}

void DensityCounter::finish()
{
    if (!m_memory.empty()) {
        if (!m_file.seek(0))
            fail(m_file.errorString());
        constexpr std::size_t kChunk = std::size_t(1) << 18;
        std::vector<std::uint32_t> le(kChunk);
        // Leaves out the spare counter, which holds the rejected points and would make the file 4
        // bytes too long.
        const std::size_t cells = m_memory.size() - 1;
        for (std::size_t at = 0; at < cells; at += kChunk) {
            // The last chunk may be short: 600,000 cells go out as 262,144, 262,144 and 75,712.
            const std::size_t n = std::min(kChunk, cells - at);
            for (std::size_t i = 0; i < n; ++i)
                le[i] = qToLittleEndian(m_memory[at + i]);
            if (m_file.write(reinterpret_cast<const char*>(le.data()), qint64(n * 4)) != qint64(n * 4))
                fail(m_file.errorString());
        }
    } else {
        flushTable();
    }
    if (!m_file.flush())
        fail(m_file.errorString());
    m_file.close();
    // Closing can fail by itself, and close() returns nothing, so the error state is the only sign
    // of it.
    if (m_file.error() != QFileDevice::NoError)
        fail(m_file.errorString());
}

// `counts` must be open for reading and `out` must have room for grid.width counters. With 1000
// columns, row 3 starts at byte 12,000. The bytes are read straight into `out` and converted
// there, so after a failure its contents are not usable.
void DensityCounter::readRow(QFile& counts, const SDensityGrid& grid, std::uint32_t row, std::uint32_t* out)
{
    const qint64 bytes = qint64(grid.width) * 4;
    if (!counts.seek(qint64(row) * bytes)
        || counts.read(reinterpret_cast<char*>(out), bytes) != bytes)
        throw std::runtime_error(("DensityCounter::readRow - " + counts.fileName()
                                  + QString(": cannot read row %1: ").arg(row) + counts.errorString())
                                     .toStdString());
    for (std::uint32_t i = 0; i < grid.width; ++i)
        out[i] = qFromLittleEndian(out[i]);
}
