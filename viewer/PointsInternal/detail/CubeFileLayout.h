#pragma once
// Byte layout of the cube cache files, shared by the readers and writers of this folder.
// Every multi-byte number of the cube, box and header files is little-endian. The planar
// point arrays of a portion are copied whole between memory and file, which is only right
// on a little-endian host: the static_assert keeps a big-endian build from compiling.
#include "fileio/ClassCode.h"

#include <QtEndian>
#include <QtGlobal>

#include <cstring>

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN,
              "cube portions are copied as raw little-endian arrays");

static_assert(sizeof(bool) == 1, "last-return flags are copied as one byte each");
static_assert(sizeof(ClassCode) == 2, "classes are copied as two bytes each");

namespace CubeFileLayout {

inline constexpr int kHeaderSize = 79;          // bytes before the first portion
inline constexpr int kPortionPoints = 32768;    // points of a full portion, as writers write it
inline constexpr int kCoordBytes = 12;          // three f32
inline constexpr int kColorBytes = 4;           // r, g, b, a
inline constexpr int kIntensityBytes = 4;       // f32
inline constexpr int kClassBytes = 2;           // u16, a ClassCode as it stands
inline constexpr int kIdBytes = 4;              // i32
inline constexpr int kLastBytes = 1;            // u8, 0 or 1

// Offsets of the header fields.
inline constexpr int kIdsAbsentOffset = 0;
inline constexpr int kLastsAbsentOffset = 1;
inline constexpr int kReservedOffset = 2;
inline constexpr int kPortionSizeOffset = 3;
inline constexpr int kBoxOffset = 7;            // XMin, XMax, YMin, YMax, ZMin, ZMax
inline constexpr int kOriginOffset = 55;        // X, Y, Z

inline constexpr int kBoxFileSize = 112;        // the .box summary
inline constexpr int kBoxFileReadSize = 104;    // what readers need: everything but the cube edge
inline constexpr int kHeaderCopySize = 512;     // the .hdr copy of the source's first bytes

inline int pointRecordSize(bool ids, bool lasts)
{
    return kCoordBytes + kColorBytes + kIntensityBytes + kClassBytes + (ids ? kIdBytes : 0)
           + (lasts ? kLastBytes : 0);
}

inline void putF64(char* at, double v)
{
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    qToLittleEndian(bits, at);
}

inline double getF64(const char* at)
{
    const quint64 bits = qFromLittleEndian<quint64>(at);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

inline void putF32(char* at, float v)
{
    quint32 bits;
    std::memcpy(&bits, &v, sizeof bits);
    qToLittleEndian(bits, at);
}

inline float getF32(const char* at)
{
    const quint32 bits = qFromLittleEndian<quint32>(at);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// The fields of a cube file's header (kHeaderSize bytes); the portion size as stored, unchecked.
struct Header {
    qint32 portionSize = 0;
    bool ids = false;
    bool lasts = false;
    double box[6] = {};    // XMin, XMax, YMin, YMax, ZMin, ZMax
    double origin[3] = {}; // X, Y, Z
};

inline Header parseHeader(const char* header)
{
    Header h;
    h.portionSize = qFromLittleEndian<qint32>(header + kPortionSizeOffset);
    h.ids = header[kIdsAbsentOffset] == 0;
    h.lasts = header[kLastsAbsentOffset] == 0;
    for (int i = 0; i < 6; ++i)
        h.box[i] = getF64(header + kBoxOffset + 8 * i);
    for (int i = 0; i < 3; ++i)
        h.origin[i] = getF64(header + kOriginOffset + 8 * i);
    return h;
}

} // namespace CubeFileLayout
