// The view's fit in the real main window on the test command's virtual display (Mesa's
// software OpenGL): a generated survey at real coordinates, opened as a file and then as a
// server download of the cubes its cache holds, is framed by the view it first appears in:
// its points' box in the picture is centred in the view and fills it in one direction. The
// cubes' cells, whole cubes of a grid, reach well beyond the survey; a fit to them leaves the
// survey in a corner. Skips without a display.
#include "CloudsAdded.h"
#include "GeneratedSurvey.h"
#include "NeedsDisplay.h"
#include "RealWindow.h"

#include "PointsConversion/CloudFile.h"
#include "PointsInternal/CacheFileReader.h"
#include "PointsInternal/ServerDownloadList.h"
#include "PointsInternal/cacheTools.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "ProjectManager/Tree/treeModel.h"
#include "ProjectManager/Tree/velkorEntries.h"
#include "ProjectManager/Tree/velkorEntry.h"
#include "Common/TempFilePool.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// View 1's rectangle in the drawing widget's pixels (y downward).
QRect viewRect(Renderer& r)
{
    const Viewport& vp = r.getView(1)->getViewportRect();
    return QRect(QPoint(vp.getXMin(), r.getHeight() - vp.getYMax()), QPoint(vp.getXMax() - 1, r.getHeight() - 1 - vp.getYMin()));
}

// The box of the drawn points in `area` of the picture: the pixels that are not the view's
// background (its most common colour), in rows and columns that hold several of them, so
// that a label or a stray pixel does not count.
QRect pointsBox(const QImage& image, const QRect& area)
{
    QHash<QRgb, int> colours;
    for (int y = area.top(); y <= area.bottom(); y += 2)
        for (int x = area.left(); x <= area.right(); x += 2)
            ++colours[image.pixel(x, y) & 0xffffff];
    const QRgb background = std::max_element(colours.constKeyValueBegin(), colours.constKeyValueEnd(),
                                             [](const auto& a, const auto& b) { return a.second < b.second; })
                                ->first;
    const auto isPoint = [&](int x, int y) {
        const QRgb p = image.pixel(x, y);
        return std::abs(qRed(p) - qRed(background)) + std::abs(qGreen(p) - qGreen(background))
                   + std::abs(qBlue(p) - qBlue(background))
               > 30;
    };
    std::vector<int> rows(size_t(area.height())), columns(size_t(area.width()));
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (isPoint(x, y)) {
                ++rows[size_t(y - area.top())];
                ++columns[size_t(x - area.left())];
            }
    const auto span = [](const std::vector<int>& counts, int first) {
        const int least = std::max(3, *std::max_element(counts.begin(), counts.end()) / 10);
        int lo = -1, hi = -1;
        for (int i = 0; i < int(counts.size()); ++i)
            if (counts[size_t(i)] >= least) {
                lo = lo < 0 ? i : lo;
                hi = i;
            }
        return std::pair(first + lo, first + hi);
    };
    const auto [left, right] = span(columns, area.left());
    const auto [top, bottom] = span(rows, area.top());
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// The survey's points framed by view 1: centred, and reaching two opposite sides.
void expectFramed(RealWindow& run, const char* what)
{
    SCOPED_TRACE(what);
    // The navigation cube in the view's corner is no point.
    run.renderer().showCube(false);
    run.renderer().requestFullRenderAllViews(false);
    const QImage frame = run.settledFrame();
    ASSERT_FALSE(frame.isNull());
    const QRect view = viewRect(run.renderer());
    const QRect points = pointsBox(frame, view);
    ASSERT_TRUE(points.isValid()) << "no points drawn";
    const int tolerance = std::max(6, view.width() / 50);
    const int leftGap = points.left() - view.left(), rightGap = view.right() - points.right();
    const int topGap = points.top() - view.top(), bottomGap = view.bottom() - points.bottom();
    EXPECT_LE(std::abs(leftGap - rightGap), 2 * tolerance) << "left " << leftGap << ", right " << rightGap;
    EXPECT_LE(std::abs(topGap - bottomGap), 2 * tolerance) << "top " << topGap << ", bottom " << bottomGap;
    EXPECT_LE(std::min(leftGap + rightGap, topGap + bottomGap), 2 * tolerance)
        << "gaps left " << leftGap << ", right " << rightGap << ", top " << topGap << ", bottom " << bottomGap;
}

// The union of the cells of the cube files of the cache at `base`.
SDoubleBBox cellsOf(const QString& base, QStringList& cubes)
{
    SDoubleBBox cells;
    SDoubleBBox_init(cells);
    const QFileInfo info(base);
    for (const QString& name : cacheTools::listCubeFiles(info.path(), info.fileName())) {
        CacheFileReader reader(info.path() + "/" + name);
        reader.begin();
        SDoubleBBox_SumRange(cells, reader.getBoundingBox());
        reader.finish();
        cubes << info.path() + "/" + name;
    }
    TempFilePool::getInstance().closeAll();
    return cells;
}

} // namespace

TEST(CloudFitWindow, ASurveyAndItsServerDownloadAreFramedByTheView)
{
    VX_SKIP_WITHOUT_GL();

    const SurveyFolder surveyed(60000);
    const QTemporaryDir& dir = surveyed.dir;
    ASSERT_TRUE(dir.isValid());
    const QString& home = surveyed.home;
    const SampleSurveyOptions options = generatedSurveyOptions(60000);
    const QString& las = surveyed.survey;

    // Opened as a file: the window's cache holds it in cubes.
    QString base;
    {
        RealWindow run(home);
        ASSERT_TRUE(run.exposed && run.gl);
        bool warn = true;
        run.window->openCloud(las, warn, 0, 1);
        VX_ASSERT_WITHIN(180000, cloudsAdded(*run.window, 1));
        expectFramed(run, "the survey file");
        auto* cloud = dynamic_cast<const CloudFile*>(appstate.LASfiles.getListEntry(las)->cloudFile.get());
        ASSERT_TRUE(cloud);
        base = cloud->internalNameXYZ;
        run.window->getProjectMngr()->clearTree();
    }

    // The same cubes downloaded from a server, as the server binding leaves them: in the
    // download folder under the first four digits of their cache's name, with the list of
    // the files delivered.
    QStringList cubes;
    const SDoubleBBox cells = cellsOf(base, cubes);
    const double side = SampleSurveyGenerator(options).extent();
    ASSERT_GT(std::max(cells.m_XMax - cells.m_XMin, cells.m_YMax - cells.m_YMin), 1.3 * side)
        << "the cells fit the survey: nothing to tell a fit to them from a fit to the points";
    const QString name = QFileInfo(base).fileName();
    // The cache root holds the survey's cache under the first four digits of its name.
    const QString downloads = QFileInfo(QFileInfo(base).path()).path() + "/VexalServerCache/Downloaded/";
    const QString folder = downloads + name.left(CACHE_PREFIX_COUNT) + "/";
    ASSERT_TRUE(QDir().mkpath(folder));
    QStringList delivered;
    for (const QString& file : cubes + QStringList{base + ".box", base + ".classList"}) {
        ASSERT_TRUE(QFile::copy(file, folder + QFileInfo(file).fileName()));
        delivered << "http://127.0.0.1:1/files/" + name + "/" + QFileInfo(file).fileName();
    }
    ServerDownloadList::write(ServerDownloadList::listPath(downloads, "area"), delivered);

    RealWindow run(home);
    ASSERT_TRUE(run.exposed && run.gl);
    ProjectManagerWidget& panel = *run.window->getProjectMngr();
    panel.onStartDownload("area");
    panel.onAddDownload("area");
    node* entries = panel.model()->dwnEntries;
    VX_ASSERT_WITHIN(180000, entries->childCount() == 1 && entries->child(0)->data(node::visCol).toBool()
                                 && !entries->child(0)->data(0).toString().contains('['));
    expectFramed(run, "the server download");
    panel.clearTree();
}
