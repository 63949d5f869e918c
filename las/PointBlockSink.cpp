#include "las/PointBlockSink.h"

#include "las/LazPointBlockSink.h"
#include "las/UncompressedPointBlockSink.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

bool wantsCompressedOutput(const std::string& path)
{
    if (path.size() < 4)
        return false;
    std::string suffix = path.substr(path.size() - 4);
    std::transform(suffix.begin(), suffix.end(), suffix.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return suffix == ".laz";
}

void preparePointSinkHeader(const std::string& path, LasHeader& header, std::vector<LasVlr>& vlrs)
{
    if (wantsCompressedOutput(path))
        return prepareLazHeader(path, header, vlrs);
    header.pointDataFormatByte &= 0x3F;
    std::erase_if(vlrs, [](const LasVlr& v) { return v.is(LasRecordIds::kLaszipUser, LasRecordIds::kLaszip); });
}

std::unique_ptr<PointBlockSink> makePointBlockSink(const std::string& path, const PointSinkContext& context)
{
    if (wantsCompressedOutput(path))
        return std::make_unique<LazPointBlockSink>(path, context);
    return std::make_unique<UncompressedPointBlockSink>(context);
}
