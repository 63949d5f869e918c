#include "las/UncompressedPointBlockSink.h"

UncompressedPointBlockSink::UncompressedPointBlockSink(const PointSinkContext& context)
    : m_out(context.out)
    , m_recordLength(context.recordLength)
{
}

void UncompressedPointBlockSink::writeRecords(const std::uint8_t* records, std::size_t count)
{
    m_out->write(records, count * m_recordLength);
}
