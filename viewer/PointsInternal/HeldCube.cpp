/*
 * Keeps cubes' points in fixed-size record blocks borrowed from a shared pool. Room is reserved
 * first, which only counts blocks; append then takes blocks as points arrive, and release or the
 * destructor returns the blocks and the promise. The pool locks its own state, but a cube has no
 * lock, so its calls must not overlap.
 */
#include "PointsInternal/HeldCube.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

// A block is 28 * 4096 = 114688 bytes, so a limit of 1048576 bytes gives 9 blocks; a zero or
// negative limit still gives one.
HeldRecordPool::HeldRecordPool(qint64 maxBytes)
    : m_maxBlocks(std::max<std::size_t>(1, std::size_t(std::max<qint64>(maxBytes, 0))
                                              / (sizeof(CubeRecord) * kBlockRecords)))
    , m_slabs(sizeof(CubeRecord) * kBlockRecords)
{
}

HeldRecordPool::~HeldRecordPool() = default;

bool HeldRecordPool::reserve(qint64 records)
{
    const std::size_t blocks = blocksFor(records);
    std::lock_guard lock(m_mutex);
    if (m_reserved + blocks > m_maxBlocks)
        return false;
    m_reserved += blocks;
    return true;
}

void HeldRecordPool::unreserve(qint64 records)
{
    std::lock_guard lock(m_mutex);
    // Clamped because the count is unsigned: subtracting more than is reserved would wrap to a
    // huge number and make later reservations fail.
    m_reserved -= std::min(m_reserved, blocksFor(records));
}

void HeldRecordPool::take(std::size_t n, std::vector<CubeRecord*>& to)
{
    std::lock_guard lock(m_mutex);
    // Every block a cube takes was reserved for it, and no more are reserved than can be made.
    if (m_free.size() + (m_maxBlocks - m_made) < n)
        throw std::logic_error("HeldRecordPool::take - more blocks than were reserved");
    for (std::size_t i = 0; i < n; ++i) {
        if (m_free.empty()) {
            // Not zeroed: every record of a block is written before it is read.
            m_free.push_back(reinterpret_cast<CubeRecord*>(m_slabs.take()));
            ++m_made;
        }
        to.push_back(m_free.back());
        m_free.pop_back();
    }
}

void HeldRecordPool::give(const std::vector<CubeRecord*>& blocks)
{
    std::lock_guard lock(m_mutex);
    m_free.insert(m_free.end(), blocks.begin(), blocks.end());
}

SHeldCube::SHeldCube(QString cubePath, SVector3d cubeOrigin, SDoubleBBox cubeBox, std::shared_ptr<HeldRecordPool> pool,
                     qint64 records)
    : path(std::move(cubePath)), origin(cubeOrigin), box(cubeBox), m_pool(std::move(pool)), m_reserved(records)
{
}

SHeldCube::~SHeldCube()
{
    release();
}

void SHeldCube::release()
{
    // Blocks go back before the promise is lifted; the other way round, another thread could
    // reserve this room and find too few blocks in take.
    if (!m_blocks.empty())
        m_pool->give(m_blocks);
    m_blocks.clear();
    m_count = 0;
    // Zeroing the count here lets the destructor run after an explicit release without lifting the
    // promise twice.
    if (m_reserved > 0)
        m_pool->unreserve(std::exchange(m_reserved, 0));
}

void SHeldCube::append(int n, const float* points, const SRGBA* colors, const float* intens, const ClassCode* clas)
{
    const std::size_t needed = HeldRecordPool::blocksFor(m_count + n);
    if (needed > m_blocks.size())
        m_pool->take(needed - m_blocks.size(), m_blocks);
    for (int i = 0; i < n;) {
        CubeRecord* block = m_blocks[std::size_t(m_count / kBlock)];
        const int at = int(m_count % kBlock);
        // Stops at the block's end: with 4000 points held and 200 to add, the first pass stores 96
        // and the second 104 in the next block.
        const int take = std::min(n - i, int(kBlock) - at);
        for (int k = 0; k < take; ++k) {
            CubeRecord& r = block[at + k];
            const int j = i + k;
            r.xyz[0] = points[3 * j];
            r.xyz[1] = points[3 * j + 1];
            r.xyz[2] = points[3 * j + 2];
            r.color = colors[j];
            r.inten = intens[j];
            r.id = 0;
            r.cls = clas[j];
            r.last = false;
        }
        i += take;
        m_count += take;
    }
}

// Nothing is checked here: first + n must not exceed count().
void SHeldCube::copyTo(qint64 first, int n, float* points, SRGBA* colors, float* intens, ClassCode* clas) const
{
    for (int i = 0; i < n; ++i) {
        const qint64 at = first + i;
        const CubeRecord& r = m_blocks[std::size_t(at / kBlock)][at % kBlock];
        points[3 * i] = r.xyz[0];
        points[3 * i + 1] = r.xyz[1];
        points[3 * i + 2] = r.xyz[2];
        colors[i] = r.color;
        intens[i] = r.inten;
        clas[i] = r.cls;
    }
}
