// A text cloud in the real window whose lines are not all points, as editors and other programs
// leave them: a byte-order mark before the first line, values that are none or that no field
// holds. Every other line is converted and drawn, none of these is a point at 0, and the
// status line says once how many lines were skipped and why the first was.
#include "NeedsDisplay.h"
#include "SurveyCacheRun.h"

#include "Main/Startup.h"
#include "PointsInternal/CacheBoxFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace cachewindow;

TEST(TextCloudWindow, LinesThatAreNoPointsAreSaidOnceAndNoneIsAPointAtZero)
{
    VX_SKIP_WITHOUT_GL();

    QTemporaryDir dir;
    const QString cloud = dir.filePath("c.txt");
    QByteArray text = "\xEF\xBB\xBF" "500000.00,6000000.00,350.00,2\n";
    // Lines 2 to 8: a class of -1, 70000 and "abc", a height "NA" and 1e13, an easting of
    // 1e400, a line of semicolons.
    text += "500001 6000001 351 -1\n500002 6000002 352 70000\n500003 6000003 353 abc\n"
            "500004 6000004 NA 2\n500005 6000005 1e13 2\n1e400 6000006 356 2\n500007;6000007;357;2\n";
    // A 60 m square of points 1 m apart.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x)
            text += QStringLiteral("%1 %2 %3 2\n")
                        .arg(500000.0 + x, 0, 'f', 2)
                        .arg(6000000.0 + y, 0, 'f', 2)
                        .arg(350.0 + 0.1 * ((x + y) % 17), 0, 'f', 2)
                        .toLatin1();
    {
        QFile file(cloud);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(text), text.size());
        QFile layout(cloud + ".fmt");
        ASSERT_TRUE(layout.open(QIODevice::WriteOnly));
        ASSERT_EQ(layout.write("XYZC\n"), 5);
    }
    appstate.app_cache_dir = dir.filePath("cache");
    Startup::clearCacheFolders(appstate.app_cache_dir);

    SurveyRun run(dir.filePath("user"));
    ASSERT_TRUE(run.exposed);
    run.open(cloud);
    const QString history = run.window->statusHistory().join("\n");
    EXPECT_EQ(run.said("c.txt: 7 line(s) skipped as no point (the first, line 2: class \"-1\" is not a whole "
                       "number from 0 to 65535)"),
              1)
        << history.toStdString();
    EXPECT_EQ(run.said("Data from"), 0) << "the first line is no far point: " << history.toStdString();
    const auto box = CacheBoxFile::read(run.cacheBase(cloud) + ".box");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->pointsCount, 1 + 60 * 60);
    EXPECT_DOUBLE_EQ(box->bbox.m_XMin, 500000.0);
    EXPECT_GE(box->bbox.m_ZMin, 350.0);
    run.window->getProjectMngr()->clearTree();
}

} // namespace
