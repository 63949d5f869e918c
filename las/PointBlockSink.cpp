#include "las/PointBlockSink.h"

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
        throw std::runtime_error("preparePointSinkHeader - " + path
                                 + ": writing compressed LAS (LAZ) is not supported yet");
    header.pointDataFormatByte &= 0x3F;
    std::erase_if(vlrs, [](const LasVlr& v) { return v.is(LasRecordIds::kLaszipUser, LasRecordIds::kLaszip); });
}

std::unique_ptr<PointBlockSink> makePointBlockSink(const std::string& path, const PointSinkContext& context)
{
    if (wantsCompressedOutput(path))
        throw std::runtime_error("makePointBlockSink - " + path + ": writing compressed LAS (LAZ) is not supported yet");
    return std::make_unique<UncompressedPointBlockSink>(context);
}
