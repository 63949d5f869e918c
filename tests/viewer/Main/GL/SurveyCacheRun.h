#pragma once
// A generated survey opened in the real main window, with the window's own cube cache of it at
// hand, for the tests that garble that cache between two windows: the window, the cache's
// base path, its cubes by size, the status lines said, and the bytes of a cache file.
#include "../../PointsInternal/CubeFixtures.h"
#include "CloudsAdded.h"
#include "RealWindow.h"

#include "PointsConversion/CloudFile.h"
#include "PointsInternal/cacheTools.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "support/WaitFor.h"

#include <QFileInfo>

#include <algorithm>

#include <gtest/gtest.h>

namespace cachewindow {

class SurveyRun : public RealWindow {
public:
    using RealWindow::RealWindow;

    // Opens the survey and waits until its cache is read; view 1 from above, by class.
    void open(const QString& survey) { openClouds({survey}); }
    QString cacheBase(const QString& survey) const
    {
        auto* cloud = dynamic_cast<const CloudFile*>(appstate.LASfiles.getListEntry(survey)->cloudFile.get());
        return cloud ? cloud->internalNameXYZ : QString();
    }
    // Status lines that start with `start`.
    qsizetype said(const QString& start) const
    {
        const QStringList all = window->statusHistory();
        return std::count_if(all.begin(), all.end(), [&start](const QString& line) { return line.startsWith(start); });
    }
};

// What a first window of `home` leaves of `survey`: its picture (view 1 from above, by class)
// and the base path of its cache; empty when the window could not draw.
struct FirstWindow {
    QImage picture;
    QString base;
};
inline FirstWindow openInAFirstWindow(const QString& home, const QString& survey)
{
    SurveyRun run(home);
    FirstWindow first;
    EXPECT_TRUE(run.exposed && run.gl);
    if (!run.exposed || !run.gl)
        return first;
    run.open(survey);
    first.picture = run.settledFrame();
    first.base = run.cacheBase(survey);
    run.window->getProjectMngr()->clearTree();
    return first;
}

// The cubes of the cache at `base`, largest first.
inline QStringList cubesBySize(const QString& base)
{
    const QFileInfo info(base);
    QStringList cubes;
    for (const QString& name : cacheTools::listCubeFiles(info.path(), info.fileName()))
        cubes << info.path() + "/" + name;
    std::stable_sort(cubes.begin(), cubes.end(),
                     [](const QString& a, const QString& b) { return QFileInfo(a).size() > QFileInfo(b).size(); });
    return cubes;
}

inline QByteArray bytesOf(const QString& path)
{
    return cubetest::fileBytes(path);
}

// Writes `bytes` over the file at `path`, its size then theirs.
inline void writeOver(const QString& path, const QByteArray& bytes)
{
    cubetest::writeBytes(path, bytes);
    ASSERT_EQ(QFileInfo(path).size(), bytes.size());
}

} // namespace cachewindow
