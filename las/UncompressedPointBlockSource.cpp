#include "las/UncompressedPointBlockSource.h"

#include <algorithm>
#include <stdexcept>

UncompressedPointBlockSource::UncompressedPointBlockSource(const PointSourceContext& context)
    : m_file(context.file)
    , m_dataOffset(context.header->offsetToPointData)
    , m_count(context.pointCount)
    , m_recordLength(context.recordLength)
{
    // Checked up front, in 128-bit-safe steps, so a lying count fails here with a clear text
    // and never sizes a buffer or a loop. Records end where the extended records begin: a
    // count that runs into them would read their bytes as points.
    const std::uint64_t size = m_file->size();
    m_held = plainRecordsFitting(context);
    if (m_recordLength == 0 || m_count > m_held) {
        const bool beforeEvlrs = context.pointDataEnd && context.pointDataEnd < size;
        throw std::runtime_error("UncompressedPointBlockSource - " + m_file->path() + ": truncated point block: "
                                 + std::to_string(m_count) + " records of " + std::to_string(m_recordLength)
                                 + " bytes from byte " + std::to_string(m_dataOffset) + " need more than the "
                                 + (beforeEvlrs ? std::to_string(context.pointDataEnd) + " bytes before the first EVLR"
                                                : std::to_string(size) + " bytes of the file"));
    }
    m_file->adviseSequential();
}

std::size_t UncompressedPointBlockSource::readRecords(std::uint8_t* dest, std::size_t maxRecords)
{
    const std::size_t n = std::size_t(std::min<std::uint64_t>(maxRecords, m_count - m_next));
    if (n == 0)
        return 0;
    m_file->readAt(m_dataOffset + m_next * m_recordLength, dest, n * m_recordLength, "point block");
    m_next += n;
    return n;
}

void UncompressedPointBlockSource::readRecordsAt(std::uint64_t index, std::uint8_t* dest, std::size_t n) const
{
    if (index > m_count || n > m_count - index)
        throw std::out_of_range("UncompressedPointBlockSource::readRecordsAt - " + m_file->path() + ": records "
                                + std::to_string(index) + " + " + std::to_string(n) + " of " + std::to_string(m_count));
    if (n > 0)
        m_file->readAt(m_dataOffset + index * m_recordLength, dest, n * m_recordLength, "point block");
}

void UncompressedPointBlockSource::seekRecord(std::uint64_t index)
{
    if (index > m_count)
        throw std::out_of_range("UncompressedPointBlockSource::seekRecord - " + m_file->path() + ": record "
                                + std::to_string(index) + " of " + std::to_string(m_count));
    m_next = index;
}
