#include "CubeFixtures.h"

#include "PointsInternal/CloudCacheManager.h"
#include "PointsInternal/cacheTools.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace cubetest;

namespace {

class CloudCacheManagerTest : public ::testing::Test {
protected:
    // A cache of `source` under `parent` (the root or the download folder): cube, summary,
    // header copy, and the folder's origin file naming it.
    QString addCache(const QString& source, const QString& parent = QString())
    {
        const QString name = cacheTools::getEncryptedFileName(source);
        const QString folder = (parent.isEmpty() ? dir.path() : parent) + "/" + name.left(4);
        QDir().mkpath(folder);
        for (const char* suffix : {"_0_0_0.cache", ".box", ".hdr", ".classList"})
            writeBytes(folder + "/" + name + suffix, "x");
        cacheTools::writeOriginFile(folder, source);
        return folder;
    }

    QTemporaryDir dir;
};

TEST_F(CloudCacheManagerTest, ListsOriginPathsSortedAndHidesEditedCaches)
{
    addCache("/data/b.las");
    addCache("/data/A.las");
    const QString edited = addCache("/data/edited.las");
    writeBytes(edited + "/" + cacheTools::getEncryptedFileName("/data/edited.las") + ".edit", "");
    addCache("/srv/download.las", dir.path() + "/VexalServerCache/Downloaded");
    QDir().mkpath(dir.path() + "/ffff");    // no origin file: never listed
    CloudCacheManager manager(dir.path());
    EXPECT_EQ(manager.getNames(), (QStringList{"/data/A.las", "/data/b.las", "/srv/download.las"}));
}

TEST_F(CloudCacheManagerTest, DeletingRemovesTheWholeFolderMatchedWithoutCase)
{
    const QString folder = addCache("/data/Cloud.las");
    const QString download = addCache("/srv/download.las", dir.path() + "/VexalServerCache/Downloaded");
    const QString kept = addCache("/data/other.las");
    CloudCacheManager manager(dir.path());
    EXPECT_TRUE(manager.deleteFiles({"/DATA/cloud.LAS", "/srv/download.las"}).isEmpty());
    EXPECT_FALSE(QDir(folder).exists());
    EXPECT_FALSE(QDir(download).exists());
    EXPECT_TRUE(QDir(kept).exists());
    EXPECT_EQ(manager.getNames(), QStringList{"/data/other.las"});
}

TEST_F(CloudCacheManagerTest, CacheOfALoadedCloudIsRefusedAndStaysWhole)
{
    const QString folder = addCache("/data/loaded.las");
    const int before = int(QDir(folder).entryList(QDir::Files).size());
    CloudCacheManager manager(dir.path(), {}, [] { return QStringList{"/data/loaded.las"}; });
    EXPECT_EQ(manager.deleteFiles({"/data/loaded.las"}),
              QStringList{"Cannot remove '/data/loaded.las' because file is being used"});
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), before);
}

TEST_F(CloudCacheManagerTest, AnotherLoadedCacheInTheSameFolderAlsoKeepsItWhole)
{
    // Two sources whose cache names share the first four digits share a folder, whose
    // origin file names only the one converted last: the loaded cloud's cache is found by
    // its name inside the folder.
    const QString second = addCache("/data/second.las");
    writeBytes(second + "/" + cacheTools::getEncryptedFileName("/data/loaded2.las") + "_0_0_0.cache", "x");
    CloudCacheManager manager(dir.path(), {}, [] { return QStringList{"/data/loaded2.las"}; });
    EXPECT_EQ(manager.deleteFiles({"/data/second.las"}).size(), 1);
    EXPECT_TRUE(QDir(second).exists());
}

TEST_F(CloudCacheManagerTest, LinksInsideAFolderAreRemovedNotFollowed)
{
    QTemporaryDir outside;
    writeBytes(outside.filePath("precious_0_0_0.cache"), "keep");
    const QString folder = addCache("/data/cloud.las");
    ASSERT_TRUE(QFile::link(outside.path(), folder + "/linked"));
    CloudCacheManager manager(dir.path());
    EXPECT_TRUE(manager.deleteFiles({"/data/cloud.las"}).isEmpty());
    EXPECT_FALSE(QDir(folder).exists());
    EXPECT_EQ(fileBytes(outside.filePath("precious_0_0_0.cache")), "keep");
}

TEST_F(CloudCacheManagerTest, LoadingHandsTheNamesOver)
{
    QStringList received;
    CloudCacheManager manager(dir.path(), [&](const QStringList& names) { received = names; });
    manager.loadFiles({"/data/a.las"});
    EXPECT_EQ(received, QStringList{"/data/a.las"});
}

} // namespace
