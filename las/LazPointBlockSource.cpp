#include "las/LazPointBlockSource.h"

#include "laz/LazChunkPipeline.h"
#include "laz/LazFileReader.h"
#include "laz/LazVlr.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace {

vx::laz::LazVlr findLazVlr(const PointSourceContext& context)
{
    const std::string& path = context.file->path();
    for (const LasVlr& v : *context.vlrs)
        if (v.is(LasRecordIds::kLaszipUser, LasRecordIds::kLaszip))
            return vx::laz::LazVlr::parse(v.data.data(), v.data.size(), path);
    throw std::runtime_error("LazPointBlockSource - " + path
                             + ": the point format says compressed, but there is no LASzip record (22204)");
}

} // namespace

LazPointBlockSource::LazPointBlockSource(const PointSourceContext& context)
    : m_file(context.file), m_count(context.pointCount), m_recordLength(context.recordLength)
{
    const vx::laz::LazVlr vlr = findLazVlr(context);
    if (vlr.recordLength() != m_recordLength)
        throw std::runtime_error("LazPointBlockSource - " + m_file->path() + ": the LASzip items make records of "
                                 + std::to_string(vlr.recordLength()) + " bytes, the header says "
                                 + std::to_string(m_recordLength));
    std::shared_ptr<const LasInputFile> file = m_file;
    m_reader = std::make_unique<vx::laz::LazFileReader>(
        file->path(), file->size(),
        [file](std::uint64_t offset, void* dest, std::size_t size) {
            file->readAt(offset, dest, size, "compressed points");
        },
        vlr, context.header->offsetToPointData, m_count);
}

LazPointBlockSource::~LazPointBlockSource() = default;

std::optional<LasRecordsHeld> LazPointBlockSource::recordsHeld() const
{
    if (const auto& hold = m_reader->chunksHold())
        return LasRecordsHeld{hold->points, hold->atLeast};
    return std::nullopt;
}

bool LazPointBlockSource::holdsRecord(std::uint64_t index) const
{
    return m_chunkPoints && index >= m_chunkFirst && index < m_chunkFirst + m_chunkPoints;
}

void LazPointBlockSource::fetchChunkFor(std::uint64_t index)
{
    const auto& chunks = m_reader->chunks();
    if (!m_pipeline) {
        const auto it = std::upper_bound(chunks.begin(), chunks.end(), index,
                                         [](std::uint64_t i, const vx::laz::LazChunkInfo& c) { return i < c.firstPoint; });
        // 0: one worker per core.
        m_pipeline = std::make_unique<vx::laz::LazChunkPipeline>(*m_reader, 0, std::size_t(it - chunks.begin()) - 1);
    }
    std::size_t chunk = 0;
    if (!m_pipeline->next(m_chunk, chunk))
        throw std::logic_error("LazPointBlockSource - " + m_file->path() + ": no chunk holds record "
                               + std::to_string(index));
    m_chunkFirst = chunks[chunk].firstPoint;
    m_chunkPoints = chunks[chunk].pointCount;
}

std::size_t LazPointBlockSource::readRecords(std::uint8_t* dest, std::size_t maxRecords)
{
    std::size_t done = 0;
    while (done < maxRecords && m_next < m_count) {
        if (!holdsRecord(m_next))
            fetchChunkFor(m_next);
        const std::uint64_t at = m_next - m_chunkFirst;
        // The last chunk may hold records past the header's count: they are not handed out.
        const std::size_t n = std::size_t(
            std::min<std::uint64_t>({maxRecords - done, m_chunkPoints - at, m_count - m_next}));
        std::memcpy(dest + done * m_recordLength, m_chunk.data() + at * m_recordLength, n * m_recordLength);
        done += n;
        m_next += n;
    }
    return done;
}

void LazPointBlockSource::seekRecord(std::uint64_t index)
{
    if (index > m_count)
        throw std::out_of_range("LazPointBlockSource::seekRecord - " + m_file->path() + ": record "
                                + std::to_string(index) + " of " + std::to_string(m_count));
    // Within the chunk in hand nothing restarts; elsewhere the workers restart at the right chunk.
    if (!holdsRecord(index) && index < m_count) {
        m_pipeline.reset();
        m_chunkPoints = 0;
    }
    m_next = index;
}
