#include "Missions/PhotoFiles.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace PhotoFiles {

const QStringList& suffixes()
{
    static const QStringList list{QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("tif"),
                                  QStringLiteral("tiff")};
    return list;
}

namespace {

// The suffix of `entry` after `base` + ".", when `entry` is that and the rest is a photo
// suffix in any case: its place in suffixes(), else -1.
int photoSuffixAfter(const QString& entry, const QString& base)
{
    if (entry.size() <= base.size() + 1 || !entry.startsWith(base) || entry.at(base.size()) != QLatin1Char('.'))
        return -1;
    const QStringView rest = QStringView(entry).mid(base.size() + 1);
    const QStringList& all = suffixes();
    for (int i = 0; i < all.size(); ++i)
        if (rest.compare(all.at(i), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

QString fileIn(const QString& directory, const QString& name)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return QString();
    // Sorted, so that of two spellings of one name the same one is taken on every machine.
    QStringList sorted = QDir(directory).entryList(QDir::Files | QDir::Hidden, QDir::Unsorted);
    std::sort(sorted.begin(), sorted.end());
    if (sorted.contains(name))
        return name;
    // The name completed by a suffix: the first suffix in the list that is there wins.
    QString best;
    int bestRank = suffixes().size();
    for (const QString& entry : sorted) {
        const int rank = photoSuffixAfter(entry, name);
        if (rank >= 0 && rank < bestRank) {
            best = entry;
            bestRank = rank;
        }
    }
    if (!best.isEmpty())
        return best;
    // A name with its photo suffix in another case than the camera wrote it.
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return QString();
    const QString base = name.left(dot);
    const QStringView suffix = QStringView(name).mid(dot + 1);
    for (const QString& entry : sorted) {
        const int rank = photoSuffixAfter(entry, base);
        if (rank >= 0 && suffix.compare(suffixes().at(rank), Qt::CaseInsensitive) == 0)
            return entry;
    }
    return QString();
}

QString singleSeparators(QString path)
{
    while (path.contains(QLatin1String("//")))
        path.replace(QLatin1String("//"), QLatin1String("/"));
    return path;
}

QString find(const QString& given)
{
    const QString path = singleSeparators(given);
    const int slash = path.lastIndexOf(QLatin1Char('/'));
    const QString directory = slash < 0 ? QStringLiteral(".") : path.left(slash + 1);
    const QString found = fileIn(directory, path.mid(slash + 1));
    if (found.isEmpty())
        return QString();
    return slash < 0 ? found : directory + found;
}

} // namespace PhotoFiles
