#pragma once
// Small source files for the conversion tests: LAS files of a few points written through the
// LAS layer, text files, and readers of the cache a conversion leaves behind.
#include "PointsInternal/CacheBoxFile.h"
#include "PointsInternal/ClassesFile.h"
#include "PointsInternal/cacheTools.h"

#include "las/LasVlr.h"
#include "las/LasWriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <functional>
#include <vector>

namespace convtest {

// A LAS file of `points`; format 3 (RGB) in version 1.2 unless told otherwise.
inline void writeLas(const QString& path, const std::vector<LasPoint>& points, int format = 3,
                     int versionMinor = 2, std::vector<LasVlr> vlrs = {})
{
    LasScaling scaling;
    scaling.scale[0] = scaling.scale[1] = scaling.scale[2] = 0.01;
    scaling.offset[0] = 500000.0;
    scaling.offset[1] = 5400000.0;
    scaling.offset[2] = 0.0;
    LasWriter writer(QFile::encodeName(path).toStdString(), LasWriter::newHeader(versionMinor, format, scaling),
                     std::move(vlrs));
    // Raw values as the writer would round them, so that readers see exactly these values.
    std::vector<LasPoint> rounded(points);
    for (LasPoint& p : rounded) {
        p.rawX = std::int32_t(std::llround((p.x - scaling.offset[0]) / 0.01));
        p.rawY = std::int32_t(std::llround((p.y - scaling.offset[1]) / 0.01));
        p.rawZ = std::int32_t(std::llround((p.z - scaling.offset[2]) / 0.01));
    }
    if (!rounded.empty())
        writer.writePoints(rounded.data(), rounded.size());
    writer.close();
}

// A GeoTIFF key directory record of these shorts (little-endian), as a LAS file declares its
// coordinate system.
inline LasVlr geoKeyDirectory(const std::vector<std::uint16_t>& shorts)
{
    std::vector<std::uint8_t> bytes;
    for (const std::uint16_t v : shorts)
        bytes.insert(bytes.end(), {std::uint8_t(v & 0xFF), std::uint8_t(v >> 8)});
    return LasVlr::make(LasRecordIds::kProjectionUser, LasRecordIds::kGeoKeyDirectory, "GeoKeyDirectoryTag",
                        std::move(bytes));
}

// The key directory of a projected system given by its EPSG code (2994: Oregon Lambert,
// international feet).
inline LasVlr projectedSystemKeys(std::uint16_t epsg)
{
    return geoKeyDirectory({1, 1, 0, 2, /* GTModelType: projected */ 1024, 0, 1, 1, /* ProjectedCSType */ 3072, 0, 1, epsg});
}

inline LasPoint point(double x, double y, double z, std::uint8_t cls = 2, std::uint16_t intensity = 100,
                      std::uint16_t r = 0, std::uint16_t g = 0, std::uint16_t b = 0)
{
    LasPoint p;
    p.x = x;
    p.y = y;
    p.z = z;
    p.classification = cls;
    p.intensity = intensity;
    p.red = r;
    p.green = g;
    p.blue = b;
    p.returnNumber = 1;
    p.numberOfReturns = 1;
    return p;
}

// n points on a 10 m square grid with heights 100..110 and classes 2 and 5.
inline std::vector<LasPoint> gridPoints(int n, std::uint16_t colorMax = 200)
{
    std::vector<LasPoint> points;
    for (int i = 0; i < n; ++i)
        points.push_back(point(500100.0 + (i % 100) * 0.1, 5400100.0 + (i / 100) * 0.1,
                               100.0 + (i % 11), std::uint8_t(i % 3 == 0 ? 5 : 2), std::uint16_t(10 + i % 50),
                               std::uint16_t(i % 2 ? colorMax : 1), 50, 60));
    return points;
}

inline void writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(text);
}

inline QByteArray readText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QStringList cubeFiles(const QString& cacheBase)
{
    const QFileInfo base(cacheBase);
    return cacheTools::listCubeFiles(base.path(), base.fileName());
}

// Every file of the cache folder whose name starts with the cache name.
inline QStringList cacheFiles(const QString& cacheBase)
{
    const QFileInfo base(cacheBase);
    QStringList names;
    for (const QString& name : QDir(base.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot))
        if (name.startsWith(base.fileName()))
            names << name;
    return names;
}

} // namespace convtest

#include "PointsInternal/CacheFileReader.h"

#include <map>

namespace convtest {

struct SCacheContent {
    qint64 points = 0;
    std::map<int, int> idsSeen;          // id -> times seen
    std::map<ClassCode, qint64> classes;
    std::vector<SRGBA> colors;
    std::vector<int> ids;                // in file order, cube after cube
    bool allHaveIds = true;
};

// Reads every point of every cube of a cache.
inline SCacheContent readCache(const QString& cacheBase)
{
    SCacheContent content;
    const QFileInfo base(cacheBase);
    for (const QString& name : cubeFiles(cacheBase)) {
        CacheFileReader reader(base.path() + "/" + name);
        reader.begin();
        const uint capacity = reader.getBufferSize();
        std::vector<float> xyz(capacity * 3);
        std::vector<SRGBA> rgba(capacity);
        std::vector<float> inten(capacity);
        std::vector<ClassCode> cls(capacity);
        std::vector<int> ids(capacity);
        std::vector<char> lasts(capacity);
        const bool hasIds = reader.fileContainsIds();
        content.allHaveIds = content.allHaveIds && hasIds;
        while (uint n = reader.readBuffers(xyz.data(), rgba.data(), inten.data(), cls.data(), ids.data(),
                                           reinterpret_cast<bool*>(lasts.data()))) {
            content.points += n;
            for (uint i = 0; i < n; ++i) {
                ++content.classes[cls[i]];
                content.colors.push_back(rgba[i]);
                if (hasIds) {
                    ++content.idsSeen[ids[i]];
                    content.ids.push_back(ids[i]);
                }
            }
        }
        reader.finish();
    }
    return content;
}

} // namespace convtest
