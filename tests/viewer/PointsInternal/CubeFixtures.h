#pragma once
// Small helpers of the point cache tests: points made to order, whole cube files read back
// as records, and files read as bytes.
#include "PointsInternal/CacheBoxFile.h"
#include "PointsInternal/CacheCheck.h"
#include "PointsInternal/CacheFileReader.h"
#include "PointsInternal/CubeCacheWriter.h"

#include "Common/GeometryStructs.h"
#include "Common/TempFilePool.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <tuple>
#include <vector>

namespace cubetest {

// Parallel arrays of n points, every attribute derived from the point's number.
struct Points {
    explicit Points(int n, float spread = 1.0f)
        : coords(3 * size_t(n)), colors(n), intens(n), classes(n), ids(n), lasts(n)
    {
        for (int i = 0; i < n; ++i) {
            coords[3 * i] = float(i % 97) * spread / 97.0f;
            coords[3 * i + 1] = float(i % 89) * spread / 89.0f;
            coords[3 * i + 2] = float(i % 83) * spread / 83.0f;
            colors[i] = SRGBA(std::uint8_t(i), std::uint8_t(i >> 8), std::uint8_t(i >> 16), 255);
            intens[i] = float(i) * 0.5f;
            classes[i] = ClassCode(i % 7);
            ids[i] = i;
            lasts[i] = (i % 3) == 0;
        }
    }
    int size() const { return int(intens.size()); }

    std::vector<float> coords;
    std::vector<SRGBA> colors;
    std::vector<float> intens;
    std::vector<ClassCode> classes;
    std::vector<int> ids;
    std::vector<char> lasts;  // bool-sized bytes: vector<bool> has no data()
    const bool* lastsPtr() const { return reinterpret_cast<const bool*>(lasts.data()); }
};

// One point of a cube file, comparable and sortable (for multiset checks).
using Record = std::tuple<float, float, float, quint32, float, ClassCode, int, bool>;

inline std::vector<Record> readAllRecords(const QString& path)
{
    std::vector<Record> records;
    CacheFileReader reader(path);
    reader.begin();
    const uint p = CacheFile::getBufferSize();
    std::vector<float> c(3 * p);
    std::vector<SRGBA> col(p);
    std::vector<float> in(p);
    std::vector<ClassCode> cl(p);
    std::vector<int> id(p, -1);
    std::unique_ptr<bool[]> last(new bool[p]());
    while (uint n = reader.readBuffers(c.data(), col.data(), in.data(), cl.data(), id.data(),
                                       last.get())) {
        for (uint i = 0; i < n; ++i) {
            quint32 rgba;
            std::memcpy(&rgba, &col[i], 4);
            records.emplace_back(c[3 * i], c[3 * i + 1], c[3 * i + 2], rgba, in[i], cl[i],
                                 reader.getContainsIds() ? id[i] : -1,
                                 reader.getContainsLasts() ? last[i] : false);
        }
    }
    reader.finish();
    TempFilePool::getInstance().closeAll();
    return records;
}

// A cache `name` of 5000 points in 2 x 2 x 2 cubes in `folder`, as the viewer's conversion
// writes it of a LAS file; intensities moved by `shift` make another survey whose cubes have
// the same names, sizes and headers. `text`: as it writes a text cloud's, without ids and
// last-return flags, its classes of the layouts' 16-bit field.
inline void writeConvertedCache(const QString& folder, const QString& name, float shift = 0.0f, bool text = false)
{
    CubeCacheWriter writer(folder, name);
    writer.begin(16.0, {0, 0, 0});
    if (text)
        writer.setHighestClass(kWideHighestClass);
    Points p(5000, 30.0f);
    for (float& i : p.intens)
        i += shift;
    writer.writePoints(p.size(), p.coords.data(), p.colors.data(), p.intens.data(), p.classes.data(),
                       text ? nullptr : p.ids.data(), text ? nullptr : p.lastsPtr());
    SCacheBox box;
    box.pointsCount = 5000;
    box.bbox = {0, 0, 0, 30, 30, 30};
    box.cubeSize = 16.0;
    ASSERT_TRUE(writer.commit(box, {0, 1, 2, 3, 4, 5, 6}, QByteArray(512, 'h')));
    TempFilePool::getInstance().closeAll();
}

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// The check record at `path` written again as an earlier build wrote it: version 1, the
// sizes and point counts of the cubes, no digests; version 2 with the digests, without the
// source's highest class code.
inline void downgradeRecord(const QString& path, quint32 version = 1)
{
    SCacheCheckRecord record;
    ASSERT_EQ(CacheCheck::decode(fileBytes(path), record), CacheCheck::Decoded::Record);
    QByteArray bytes("VXCUBCHK");
    const auto put = [&bytes](auto v) {
        char b[sizeof v];
        qToLittleEndian(v, b);
        bytes.append(b, sizeof v);
    };
    put(version);
    bytes.append(record.boxDigest);
    put(quint32(record.cubes.size()));
    for (const SCacheCheckRecord::Cube& cube : record.cubes) {
        const QByteArray name = cube.name.toUtf8();
        put(quint32(name.size()));
        bytes.append(name);
        put(qint64(cube.bytes));
        put(qint64(cube.points));
        if (version == 2) {
            ASSERT_TRUE(cube.content);
            put(quint64(cube.content->header));
            put(quint32(cube.content->portions.size()));
            for (const quint64 portion : cube.content->portions)
                put(portion);
        }
    }
    bytes.append(QCryptographicHash::hash(bytes, QCryptographicHash::Md5));
    writeBytes(path, bytes);
}

// `bytes` bytes of no file's form, the same every time.
inline QByteArray noise(int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out += char((i * 131 + 7) % 256);
    return out;
}

inline double f64At(const QByteArray& b, int at)
{
    const quint64 bits = qFromLittleEndian<quint64>(b.constData() + at);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

inline float f32At(const QByteArray& b, int at)
{
    const quint32 bits = qFromLittleEndian<quint32>(b.constData() + at);
    float v;
    std::memcpy(&v, &bits, 4);
    return v;
}

} // namespace cubetest
