#include "Settings/AppLocations.h"

#include <QDir>
#include <QStandardPaths>

#include <gtest/gtest.h>

TEST(AppLocations, CacheRootIsUnderTheUsersCacheWithTheProductNames)
{
    const QString root = AppLocations::cacheRoot();
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    EXPECT_TRUE(root.startsWith(base)) << root.toStdString();
    EXPECT_TRUE(root.endsWith("/Velkor Software/Vexal Viewer Cache")) << root.toStdString();
    EXPECT_FALSE(root.startsWith("/etc"));
}

TEST(AppLocations, OldTemporaryCacheHasNoBlankBeforeCache)
{
    EXPECT_EQ(AppLocations::oldTempCache(), QDir::tempPath() + "/Vexal ViewerCache");
}
