#include "las/PointBlockSource.h"

#include "las/LazPointBlockSource.h"
#include "las/UncompressedPointBlockSource.h"

#include <algorithm>
#include <stdexcept>

bool isLaszipCompressed(const LasHeader& header, const std::vector<LasVlr>& vlrs)
{
    if (header.isCompressed())
        return true;
    for (const LasVlr& v : vlrs)
        if (v.is(LasRecordIds::kLaszipUser, LasRecordIds::kLaszip))
            return true;
    return false;
}

std::uint64_t plainRecordsFitting(const PointSourceContext& context)
{
    const std::uint64_t size = context.file->size();
    const std::uint64_t end = std::min(context.pointDataEnd ? context.pointDataEnd : size, size);
    const std::uint64_t offset = context.header->offsetToPointData;
    return context.recordLength && end > offset ? (end - offset) / context.recordLength : 0;
}

void PointBlockSource::readRecordsAt(std::uint64_t, std::uint8_t*, std::size_t) const
{
    throw std::logic_error("PointBlockSource::readRecordsAt - this source reads its records in order only");
}

std::unique_ptr<PointBlockSource> makePointBlockSource(const PointSourceContext& context)
{
    if (isLaszipCompressed(*context.header, *context.vlrs))
        return std::make_unique<LazPointBlockSource>(context);
    return std::make_unique<UncompressedPointBlockSource>(context);
}
