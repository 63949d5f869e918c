#include "PointsInternal/PointCacheRandomizer.h"

#include "PointsInternal/CacheFileReader.h"
#include "PointsInternal/CacheFileWriter.h"
#include "PointsInternal/cacheTools.h"
#include "PointsInternal/detail/CubeFileLayout.h"

#include <QDebug>
#include <QFileInfo>

#include <memory>
#include <stdexcept>

using CubeFileLayout::kPortionPoints;

namespace {

// A whole cube in memory, attribute by attribute, and the gathering of one portion of it.
struct CubePoints {
    explicit CubePoints(qint64 n, bool ids, bool lasts)
        : coords(new float[3 * n])
        , colors(new SRGBA[n])
        , intens(new float[n])
        , classes(new short[n])
        , ids(ids ? new int[n] : nullptr)
        , lasts(lasts ? new bool[n] : nullptr)
    {
    }

    std::unique_ptr<float[]> coords;
    std::unique_ptr<SRGBA[]> colors;
    std::unique_ptr<float[]> intens;
    std::unique_ptr<short[]> classes;
    std::unique_ptr<int[]> ids;
    std::unique_ptr<bool[]> lasts;
};

// One attribute array at a time: the reads jump, the writes run straight.
void gatherPortion(const CubePoints& from, CubePoints& to, const quint32* index, int m)
{
    for (int i = 0; i < m; ++i) {
        const quint32 k = index[i];
        to.coords[3 * i] = from.coords[3 * qint64(k)];
        to.coords[3 * i + 1] = from.coords[3 * qint64(k) + 1];
        to.coords[3 * i + 2] = from.coords[3 * qint64(k) + 2];
    }
    for (int i = 0; i < m; ++i)
        to.colors[i] = from.colors[index[i]];
    for (int i = 0; i < m; ++i)
        to.intens[i] = from.intens[index[i]];
    for (int i = 0; i < m; ++i)
        to.classes[i] = from.classes[index[i]];
    if (from.ids)
        for (int i = 0; i < m; ++i)
            to.ids[i] = from.ids[index[i]];
    if (from.lasts)
        for (int i = 0; i < m; ++i)
            to.lasts[i] = from.lasts[index[i]];
}

} // namespace

PointCacheRandomizer::PointCacheRandomizer(QObject* parent)
    : QObject(parent)
{
}

void PointCacheRandomizer::setPath(QString prefix, QString sourceName)
{
    pathPrefix = std::move(prefix);
    orgFileName = std::move(sourceName);
}

void PointCacheRandomizer::randomizerSetEndFlag()
{
    qDebug() << "<<<<<<<<<<<<<<<<<<<setFlag";
    flag.setFlag(true);
}

void PointCacheRandomizer::makePermutation(std::vector<quint32>& index, qint64 n,
                                           std::mt19937_64& random)
{
    if (n < 0 || n > qint64(0xffffffffu))
        throw std::length_error("PointCacheRandomizer::makePermutation - " + std::to_string(n)
                                + " points do not fit a 32-bit index");
    index.resize(size_t(n));
    for (qint64 i = 0; i < n; ++i)
        index[size_t(i)] = quint32(i);
    for (qint64 i = 1; i < n; ++i) {
        // r uniform in 0 .. i: the high 64 bits of a 64 x 64 product (bias below 2^-32).
        const quint64 r = quint64((unsigned __int128)random() * quint64(i + 1) >> 64);
        std::swap(index[size_t(i)], index[size_t(r)]);
    }
}

qint64 PointCacheRandomizer::shuffleCubeFile(const QString& path, std::mt19937_64& random)
{
    CacheFileReader reader(path);
    reader.begin();
    const bool ids = reader.getContainsIds();
    const bool lasts = reader.getContainsLasts();
    const SDoubleBBox box = reader.getBoundingBox();
    const SVector3d origin = reader.getOrigin();
    const qint64 n = reader.getNumberOfPointsInFile();
    if (n == 0) {
        reader.finish();
        return 0;
    }

    std::vector<quint32> index;
    makePermutation(index, n, random);
    CubePoints cube(n, ids, lasts);
    // Portions land straight in the whole-cube arrays, in file order.
    qint64 read = 0;
    while (read < n) {
        const uint got = reader.readBuffers(cube.coords.get() + 3 * read, cube.colors.get() + read,
                                            cube.intens.get() + read, cube.classes.get() + read,
                                            ids ? cube.ids.get() + read : nullptr,
                                            lasts ? cube.lasts.get() + read : nullptr);
        if (got == 0)
            break;
        read += got;
    }
    reader.finish();
    if (read != n)
        throw std::runtime_error("PointCacheRandomizer::shuffleCubeFile - " + path.toStdString()
                                 + ": read " + std::to_string(read) + " of " + std::to_string(n)
                                 + " points");

    CacheFileWriter writer(path, origin, box);
    if (!lasts)
        qDebug() << "PointCacheRandomizer::randomize - fileContainsLasts = false";
    writer.begin(ids, true, lasts);
    CubePoints portion(kPortionPoints, ids, lasts);
    for (qint64 start = 0; start < n; start += kPortionPoints) {
        const int m = int(std::min<qint64>(kPortionPoints, n - start));
        gatherPortion(cube, portion, index.data() + start, m);
        writer.writeBuffers(portion.coords.get(), portion.colors.get(), portion.intens.get(),
                            portion.classes.get(), portion.ids.get(), portion.lasts.get(), m);
    }
    writer.finish();
    return n;
}

bool PointCacheRandomizer::randomize(bool isSrvCloud)
{
    const QFileInfo prefix(pathPrefix);
    const QString folder = prefix.path();
    const QStringList cubes = cacheTools::listCubeFiles(folder, prefix.fileName());
    const int sz = int(cubes.size());
    std::mt19937_64 random(m_seed);
    const QString format = isSrvCloud ? QStringLiteral("[3/3 - %1/%2]") : QStringLiteral("[2/2 - %1/%2]");
    for (int j = 1; j <= sz; ++j) {
        if (flag.getFlag())
            return false;
        emit progressChanged(format.arg(j).arg(sz), orgFileName);
        emit processState(sz, j);
        shuffleCubeFile(folder + "/" + cubes[j - 1], random);
    }
    return true;
}
