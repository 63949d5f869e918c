#pragma once
// Little-endian field access inside byte buffers. LAS is little-endian and so are the
// machines we build for, so a field is one memcpy; the assert keeps that assumption honest.
#include <bit>
#include <cstdint>
#include <cstring>

static_assert(std::endian::native == std::endian::little, "the LAS layer assumes a little-endian host");

namespace lasio {

template <typename T>
inline T get(const std::uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}

template <typename T>
inline void put(std::uint8_t* p, T v)
{
    std::memcpy(p, &v, sizeof(T));
}

} // namespace lasio
