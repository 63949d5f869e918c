// The WMS tile disk cache on a directory of its own: indexing, storing and restoring, the
// placeholder of failed keys, the prefix search, and the cleanup by age and size that
// leaves files of other names alone.
#include "Settings/ViewerState.h"
#include "WMS/CDiskCache.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A key as the WMS source builds them: MD5 of source and layers, zoom and the box.
QString key(int n)
{
    const QString md5 = QString::fromLatin1(
        QCryptographicHash::hash(QByteArray::number(n), QCryptographicHash::Md5).toHex());
    return QStringLiteral("%1#1#%2.00#%3.00#0.00#100.00").arg(md5).arg(n * 100).arg(n * 100 + 100);
}

class CDiskCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        appstate.wms_cache_dir = root.filePath("wms/cache/");
        appstate.maxDaysInCache = 14;
        appstate.maxCacheMB = 120;
    }
    // A file of that size modified `days` and `seconds` before now.
    void writeFile(const QString& name, qint64 bytes, qint64 ageSeconds, int days = 0)
    {
        QDir().mkpath(appstate.wms_cache_dir);
        QFile f(QDir(appstate.wms_cache_dir).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(bytes));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addDays(-days).addSecs(-ageSeconds), QFileDevice::FileModificationTime));
    }
    bool exists(const QString& name) const { return QFile::exists(QDir(appstate.wms_cache_dir).filePath(name)); }

    QTemporaryDir root;
};

TEST_F(CDiskCacheTest, IndexesStoresAndRestores)
{
    writeFile("x.png", 10, 0);
    writeFile("notes.txt", 10, 0);
    CDiskCache cache(false);
    EXPECT_TRUE(cache.contains("x"));
    EXPECT_FALSE(cache.contains("notes"));

    QImage map(16, 8, QImage::Format_ARGB32);
    map.fill(Qt::green);
    EXPECT_EQ(cache.store(key(1), map), key(1));
    EXPECT_TRUE(exists(key(1) + ".png"));
    // A second cache over the same directory finds it on disk.
    CDiskCache other(false);
    QImage back;
    EXPECT_EQ(other.restore(key(1), back), key(1));
    EXPECT_EQ(back.size(), QSize(16, 8));
    EXPECT_EQ(back.pixel(3, 3), QColor(Qt::green).rgba());
    other.restore("unknown", back);
    EXPECT_TRUE(back.isNull());

    // A failed download: nothing written, and the key restores as the placeholder.
    QImage none;
    cache.store(key(2), none);
    EXPECT_FALSE(exists(key(2) + ".png"));
    EXPECT_TRUE(cache.contains(key(2)));
    cache.restore(key(2), back);
    EXPECT_EQ(back.size(), QSize(512, 512));
    EXPECT_EQ(back.pixel(0, 0), qRgba(0, 0, 0, 255));
    CDiskCache overlay(true);
    EXPECT_EQ(overlay.placeholder().pixel(256, 256), qRgba(0, 0, 0, 0));

    EXPECT_TRUE(cache.fitsFirst(key(1).left(20)).startsWith(key(1)));
    EXPECT_TRUE(cache.fitsFirst("zzz").isEmpty());
    EXPECT_EQ(cache.add("written-by-caller"), QString("written-by-caller"));
    EXPECT_TRUE(cache.contains("written-by-caller"));
}

TEST_F(CDiskCacheTest, AMapIsWrittenWholeOrNotAtAll)
{
    CDiskCache cache(false);
    QImage map(16, 8, QImage::Format_ARGB32);
    map.fill(Qt::red);
    cache.store(key(1), map);
    map.fill(Qt::blue);
    cache.store(key(1), map); // over the earlier file
    QDir dir(appstate.wms_cache_dir);
    EXPECT_EQ(dir.entryList(QDir::Files | QDir::Hidden), QStringList{key(1) + ".png"});
    EXPECT_EQ(QImage(dir.filePath(key(1) + ".png")).pixel(0, 0), QColor(Qt::blue).rgba());

    // Where the file cannot be made, the map stays in memory and nothing is left on disk.
    ASSERT_TRUE(dir.mkdir(key(2) + ".png"));
    cache.store(key(2), map);
    QImage back;
    cache.restore(key(2), back);
    EXPECT_EQ(back.pixel(0, 0), QColor(Qt::blue).rgba());
    EXPECT_EQ(dir.entryList(QDir::Files | QDir::Hidden), QStringList{key(1) + ".png"});
}

TEST_F(CDiskCacheTest, CleanupDeletesExpiredAndOldestMapFilesOnly)
{
    const qint64 mb = 1048576;
    // Exactly 14 calendar days old stays, 15 days old goes; a PNG of another name is
    // never touched.
    writeFile(key(1) + ".png", 10, 0, 14);
    writeFile(key(2) + ".png", 10, 0, 15);
    writeFile("mine.png", 10, 0, 400);
    {
        CDiskCache cache(false);
        EXPECT_TRUE(exists(key(1) + ".png"));
        EXPECT_FALSE(exists(key(2) + ".png"));
        EXPECT_FALSE(cache.contains(key(2)));
        EXPECT_TRUE(exists("mine.png"));
    }

    // 150 MB of recent map files with 120 MB allowed: the oldest go until less remains.
    for (int i = 10; i < 25; ++i)
        writeFile(key(i) + ".png", 10 * mb, (30 - i) * 60);
    writeFile("big-but-not-ours.png", 50 * mb, 3 * 3600);
    CDiskCache cache(false);
    qint64 total = 0;
    for (int i = 10; i < 25; ++i)
        if (exists(key(i) + ".png"))
            total += 10 * mb;
    EXPECT_LT(total, 120 * mb);
    EXPECT_GE(total, 110 * mb);
    EXPECT_FALSE(exists(key(10) + ".png")); // the oldest
    EXPECT_TRUE(exists(key(24) + ".png"));  // the newest
    EXPECT_TRUE(exists("big-but-not-ours.png"));
}

TEST_F(CDiskCacheTest, MakesAMissingDirectoryWithItsParents)
{
    CDiskCache cache(false);
    EXPECT_TRUE(QDir(appstate.wms_cache_dir).exists());
    cache.SetDir(root.filePath("elsewhere/deeper"));
    EXPECT_TRUE(QDir(root.filePath("elsewhere/deeper")).exists());
}

} // namespace
