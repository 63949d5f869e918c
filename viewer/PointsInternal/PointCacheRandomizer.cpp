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

// Portion buffers, one array per attribute as a portion stores them.
struct PortionArrays {
    PortionArrays(bool ids, bool lasts)
        : coords(new float[3 * kPortionPoints])
        , colors(new SRGBA[kPortionPoints])
        , intens(new float[kPortionPoints])
        , classes(new short[kPortionPoints])
        , ids(ids ? new int[kPortionPoints] : nullptr)
        , lasts(lasts ? new bool[kPortionPoints] : nullptr)
    {
    }

    std::unique_ptr<float[]> coords;
    std::unique_ptr<SRGBA[]> colors;
    std::unique_ptr<float[]> intens;
    std::unique_ptr<short[]> classes;
    std::unique_ptr<int[]> ids;
    std::unique_ptr<bool[]> lasts;
};

// One whole point. The cube is held as records, so that each random access of the shuffle
// touches one place in memory instead of one per attribute array.
struct PointRecord {
    float xyz[3];
    SRGBA color;
    float inten;
    int id;
    short cls;
    bool last;
};
static_assert(sizeof(PointRecord) == 28);

void toRecords(const PortionArrays& from, PointRecord* to, uint n)
{
    for (uint i = 0; i < n; ++i) {
        PointRecord& r = to[i];
        r.xyz[0] = from.coords[3 * i];
        r.xyz[1] = from.coords[3 * i + 1];
        r.xyz[2] = from.coords[3 * i + 2];
        r.color = from.colors[i];
        r.inten = from.intens[i];
        r.cls = from.classes[i];
        r.id = from.ids ? from.ids[i] : 0;
        r.last = from.lasts ? from.lasts[i] : false;
    }
}

void fromRecords(const PointRecord* from, PortionArrays& to, int m)
{
    for (int i = 0; i < m; ++i) {
        const PointRecord& r = from[i];
        to.coords[3 * i] = r.xyz[0];
        to.coords[3 * i + 1] = r.xyz[1];
        to.coords[3 * i + 2] = r.xyz[2];
        to.colors[i] = r.color;
        to.intens[i] = r.inten;
        to.classes[i] = r.cls;
    }
    if (to.ids)
        for (int i = 0; i < m; ++i)
            to.ids[i] = from[i].id;
    if (to.lasts)
        for (int i = 0; i < m; ++i)
            to.lasts[i] = from[i].last;
}

// r uniform in 0 .. i: the high 64 bits of a 64 x 64 product (bias below 2^-32).
inline quint64 drawUpTo(std::mt19937_64& random, qint64 i)
{
    return quint64((unsigned __int128)random() * quint64(i + 1) >> 64);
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
    for (qint64 i = 1; i < n; ++i)
        std::swap(index[size_t(i)], index[size_t(drawUpTo(random, i))]);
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

    std::unique_ptr<PointRecord[]> cube(new PointRecord[size_t(n)]);
    PortionArrays portion(ids, lasts);
    qint64 read = 0;
    while (read < n) {
        const uint got = reader.readBuffers(portion.coords.get(), portion.colors.get(),
                                            portion.intens.get(), portion.classes.get(),
                                            portion.ids.get(), portion.lasts.get());
        if (got == 0 || read + got > n)
            break;
        toRecords(portion, cube.get() + read, got);
        read += got;
    }
    reader.finish();
    if (read != n)
        throw std::runtime_error("PointCacheRandomizer::shuffleCubeFile - " + path.toStdString()
                                 + ": read " + std::to_string(read) + " of " + std::to_string(n)
                                 + " points");

    // Fisher-Yates on the records: entry i swaps with an entry drawn from 0 .. i. The draws
    // for a few entries ahead are made first, so their records can be fetched meanwhile.
    constexpr qint64 kAhead = 16;
    quint64 ahead[kAhead];
    for (qint64 i = 1; i < n; i += kAhead) {
        const qint64 end = std::min(n, i + kAhead);
        for (qint64 k = i; k < end; ++k) {
            ahead[k - i] = drawUpTo(random, k);
            __builtin_prefetch(&cube[ahead[k - i]], 1);
        }
        for (qint64 k = i; k < end; ++k)
            std::swap(cube[k], cube[ahead[k - i]]);
    }

    CacheFileWriter writer(path, origin, box);
    if (!lasts)
        qDebug() << "PointCacheRandomizer::randomize - fileContainsLasts = false";
    writer.begin(ids, true, lasts);
    for (qint64 start = 0; start < n; start += kPortionPoints) {
        const int m = int(std::min<qint64>(kPortionPoints, n - start));
        fromRecords(cube.get() + start, portion, m);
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
