#include "las/PointBlockSource.h"

#include "las/UncompressedPointBlockSource.h"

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

std::unique_ptr<PointBlockSource> makePointBlockSource(const PointSourceContext& context)
{
    if (isLaszipCompressed(*context.header, *context.vlrs))
        throw std::runtime_error("makePointBlockSource - " + context.file->path()
                                 + ": compressed LAS (LAZ) is not supported yet");
    return std::make_unique<UncompressedPointBlockSource>(context);
}
