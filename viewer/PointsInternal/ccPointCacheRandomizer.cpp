#include "PointsInternal/ccPointCacheRandomizer.h"

#include "Common/LocalPath.h"

#include "PointsInternal/PointCacheRandomizer.h"
#include "PointsInternal/cacheTools.h"
#include "PointsInternal/detail/CubeShuffle.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

// Rewrites a file of fixed-size items in the order of `index`; a missing file is skipped.
void permuteItemFile(const QString& path, int itemSize, const std::vector<quint32>& index,
                     bool required)
{
    QFile file(path);
    if (!file.exists() && !required)
        return;
    if (!file.open(QIODevice::ReadWrite))
        throw std::runtime_error("ccPointCacheRandomizer::randomize - " + path.toStdString()
                                 + ": cannot open: " + file.errorString().toStdString());
    const qint64 bytes = qint64(index.size()) * itemSize;
    const QByteArray items = file.read(bytes);
    if (items.size() != bytes)
        throw std::runtime_error("ccPointCacheRandomizer::randomize - " + path.toStdString()
                                 + ": holds fewer items than its coordinates file");
    QByteArray shuffled(bytes, Qt::Uninitialized);
    for (size_t i = 0; i < index.size(); ++i)
        std::memcpy(shuffled.data() + qint64(i) * itemSize,
                    items.constData() + qint64(index[i]) * itemSize, size_t(itemSize));
    if (!file.seek(0) || file.write(shuffled) != bytes || !file.flush())
        throw std::runtime_error("ccPointCacheRandomizer::randomize - " + path.toStdString()
                                 + ": cannot write: " + file.errorString().toStdString());
}

} // namespace

ccPointCacheRandomizer::ccPointCacheRandomizer(QObject* parent)
    : QObject(parent)
    , m_seed(PointCacheRandomizer::kDefaultSeed)
{
}

void ccPointCacheRandomizer::setPath(QString prefix, QString sourceName)
{
    pathPrefix = std::move(prefix);
    orgFileName = std::move(sourceName);
}

void ccPointCacheRandomizer::randomizerSetEndFlag()
{
    flag.setFlag(true);
}

bool ccPointCacheRandomizer::randomize()
{
    const QString folder = LocalPath::folderOf(pathPrefix);
    const QString name = QFileInfo(pathPrefix).fileName();
    const QRegularExpression legacy(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(name) + "_[-0-9]+_[-0-9]+_[-0-9]+(_[0-9]+)?.xyz"));
    QStringList cubes = cacheTools::listCubeFiles(folder, name);
    for (const QString& entry : QDir(folder).entryList({name + "*"}, QDir::Files, QDir::Name)) {
        if (legacy.match(entry).hasMatch())
            cubes.append(entry);
    }
    const int sz = int(cubes.size());
    std::mt19937_64 random(m_seed);
    std::vector<quint32> index;
    for (int j = 1; j <= sz; ++j) {
        if (flag.getFlag())
            return false;
        emit progressChanged(QStringLiteral("[2/2 - %1/%2]").arg(j).arg(sz), orgFileName);
        emit processState(sz, j);
        const QString path = folder + "/" + cubes[j - 1];
        if (!path.endsWith(".xyz")) {
            PointCacheRandomizer::shuffleCubeFile(path, random);
            continue;
        }
        CubeShuffle::makePermutation(index, QFileInfo(path).size() / 12, random);
        permuteItemFile(path, 12, index, true);
        const QString stem = path.left(path.size() - 3);
        permuteItemFile(stem + "rgb", 4, index, false);
        permuteItemFile(stem + "int", 4, index, false);
        permuteItemFile(stem + "cla", 2, index, false);
    }
    return true;
}
