#include "las/LasPointFormat.h"

namespace {

// format, size, extended, time, rgb, nir, wave, timeOff, rgbOff, nirOff, waveOff
constexpr LasPointFormatInfo kFormats[] = {
    {0, 20, false, false, false, false, false, 0, 0, 0, 0},
    {1, 28, false, true, false, false, false, 20, 0, 0, 0},
    {2, 26, false, false, true, false, false, 0, 20, 0, 0},
    {3, 34, false, true, true, false, false, 20, 28, 0, 0},
    {4, 57, false, true, false, false, true, 20, 0, 0, 28},
    {5, 63, false, true, true, false, true, 20, 28, 0, 34},
    {6, 30, true, true, false, false, false, 22, 0, 0, 0},
    {7, 36, true, true, true, false, false, 22, 30, 0, 0},
    {8, 38, true, true, true, true, false, 22, 30, 36, 0},
    {9, 59, true, true, false, false, true, 22, 0, 0, 30},
    {10, 67, true, true, true, true, true, 22, 30, 36, 38},
};

} // namespace

const LasPointFormatInfo* lasPointFormatInfo(int format)
{
    if (format < 0 || format > kLasMaxPointFormat)
        return nullptr;
    return &kFormats[format];
}

std::uint16_t lasPointFormatSize(int format)
{
    const LasPointFormatInfo* info = lasPointFormatInfo(format);
    return info ? info->size : 0;
}

int lasMinimumMinorVersion(int format)
{
    if (format <= 1)
        return 0;
    if (format <= 3)
        return 2;
    if (format <= 5)
        return 3;
    return 4;
}
