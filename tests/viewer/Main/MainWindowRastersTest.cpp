// Rasters and WMS sources in the real main window offscreen (a recording drawing widget):
// a project keeps both through save and load, and in a window split in two, "View 2" set
// to "Off" in the raster inspector hides the raster in view 2 only. GDAL stays as the window
// set it up (its drivers, its guarded file systems) until the window's last part is gone, and
// for the next window.
#include "MainWindowTestSupport.h"

#include "Main/MainWindowForm.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "Rasters/RasterLayer.h"
#include "ProjectManager/PropertyInspectors/ViewsInspector.h"
#include "ProjectManager/Tree/treeModel.h"
#include "ProjectManager/Tree/velkorEntries.h"
#include "ProjectManager/Tree/velkorEntry.h"
#include "Renderer/Renderer.h"
#include "Views/Window/ViewWindow.h"

#include "support/WatchedPort.h"

#include <QTest>
#include <QTreeView>

#include <cpl_vsi.h>
#include <gdal.h>

#include <gtest/gtest.h>

#include <tuple>

namespace {

// A 256 x 256 grey GeoTIFF with one-metre pixels whose top-left corner is (x, y).
void writeRaster(const QString& path, double x, double y)
{
    GDALAllRegister();
    GDALDatasetH ds =
        GDALCreate(GDALGetDriverByName("GTiff"), path.toUtf8().constData(), 256, 256, 1, GDT_Byte, nullptr);
    ASSERT_TRUE(ds);
    double t[6] = {x, 1, 0, y, 0, -1};
    GDALSetGeoTransform(ds, t);
    std::vector<unsigned char> pixels(256 * 256, 128);
    ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Write, 0, 0, 256, 256, pixels.data(), 256, 256, GDT_Byte, 0,
                           0),
              CE_None);
    GDALClose(ds);
}

struct ListsGuard {
    ~ListsGuard()
    {
        while (appstate.IMGfiles.count() > 0)
            appstate.IMGfiles.Remove(appstate.IMGfiles.count() - 1);
        while (appstate.WMSsources.count() > 0)
            appstate.WMSsources.Remove(appstate.WMSsources.GetNameAt(0));
        appstate.coordInfo.Reset();
    }
};

// What GDAL may do with a name a file gave: look at it and read it.
void lookAt(const QString& name)
{
    const QByteArray bytes = name.toUtf8();
    VSIStatBufL stat;
    std::ignore = VSIStatL(bytes.constData(), &stat);
    if (VSILFILE* f = VSIFOpenL(bytes.constData(), "rb"))
        VSIFCloseL(f);
}

// A part of the project panel that uses GDAL as it goes with the window, as the rasters and
// markers of the panel may: it looks at a name that a file gave it.
class GdalUseAtTeardown : public QObject {
public:
    GdalUseAtTeardown(QObject* parent, QString name) : QObject(parent), m_name(std::move(name)) {}
    ~GdalUseAtTeardown() override { lookAt(m_name); }

private:
    QString m_name;
};

} // namespace

// GDAL is closed by the program after its window, never by the window: every part of a window
// may use it, guarded, until the last one is gone, and a window made after another finds it as
// the viewer sets it up. A URL that a file gave the project panel is looked at while each of
// two windows in turn stands and as it goes: nothing connects.
TEST(MainWindowRasters, GdalStaysGuardedWhileAWindowStandsAndGoesAndForTheNextWindow)
{
    WatchedPort port;
    ASSERT_GT(port.port(), 0);
    const QString url = QStringLiteral("/vsicurl/http://127.0.0.1:%1/o/ortho.tif").arg(port.port());
    for (int window = 1; window <= 2; ++window) {
        int before = port.connections();
        {
            ListsGuard guard;
            WindowStage stage;
            lookAt(url);
            EXPECT_EQ(port.connections(), before) << "window " << window << ": GDAL was used unguarded while it stood";
            before = port.connections();
            new GdalUseAtTeardown(stage.window->getProjectMngr(), url);
        }
        EXPECT_EQ(port.connections(), before) << "window " << window << ": GDAL was used unguarded while it went";
    }
}

TEST(MainWindowRasters, AProjectKeepsItsRastersAndWmsSources)
{
    ListsGuard guard;
    WindowStage stage;
    MainWindow& w = *stage.window;
    const QString raster = stage.dir.filePath("ortho.tif");
    writeRaster(raster, 512000, 5404000);
    bool warn = true;
    w.addImageToProject(raster, warn);
    wmssourcedef def;
    def.name = "Ortho";
    def.url = "http://example.org/wms";
    def.srs.name = "EPSG:2180";
    w.addWmsSource(def);
    ASSERT_EQ(appstate.IMGfiles.count(), 1);
    ASSERT_EQ(appstate.WMSsources.count(), 1);

    const QString project = stage.dir.filePath("site.qvp");
    appstate.config_file = project;
    w.saveConfig();
    w.getProjectMngr()->clearTree();
    ASSERT_EQ(appstate.IMGfiles.count(), 0);
    ASSERT_EQ(appstate.WMSsources.count(), 0);

    ASSERT_TRUE(w.LoadConfigFile(project));
    ASSERT_EQ(appstate.IMGfiles.count(), 1);
    EXPECT_EQ(appstate.IMGfiles.GetNameAt(0), raster);
    EXPECT_TRUE(appstate.IMGfiles.isVisible(raster));
    ASSERT_EQ(appstate.WMSsources.count(), 1);
    EXPECT_EQ(appstate.WMSsources.GetNameAt(0), "Ortho");
    EXPECT_EQ(appstate.WMSsources.GetURLAt(0), "http://example.org/wms");
    // Saved again, the project still holds both.
    w.saveConfig();
    QSettings saved(project, QSettings::IniFormat);
    EXPECT_TRUE(saved.allKeys().filter("WMSSources").size() > 0) << saved.allKeys().join(", ").toStdString();
    EXPECT_TRUE(saved.allKeys().filter("Images").size() > 0) << saved.allKeys().join(", ").toStdString();
}

TEST(MainWindowRasters, View2OffInTheRasterInspectorHidesTheRasterInView2Only)
{
    ListsGuard guard;
    WindowStage stage;
    MainWindow& w = *stage.window;
    Renderer& renderer = *w.getRendererPtr();
    auto* engine = dynamic_cast<RecordingEngineWidget*>(w.getViewWindow()->getRenderingEngineWidget());
    ASSERT_TRUE(engine);
    renderer.resize(800, 623);
    renderer.renderFrame();
    ASSERT_TRUE(renderer.getViewportSplitter().splitAt(400, 300, LeftRight));
    renderer.renderFrame();
    ASSERT_TRUE(renderer.getView(1) && renderer.getView(2));

    const QString raster = stage.dir.filePath("ortho.tif");
    writeRaster(raster, 512000, 5404000);
    bool warn = true;
    w.addImageToProject(raster, warn);
    ASSERT_EQ(appstate.IMGfiles.count(), 1);
    renderer.zoomAll();

    // Select the raster and set "View 2" to "Off" as the user does.
    ProjectManagerWidget& panel = *w.getProjectMngr();
    velkorEntries* rasters = panel.model()->ImgEntries;
    panel.projectView()->selectionModel()->select(panel.model()->indexOf(rasters->child(0)),
                                                  QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    panel.propertiesRaster(true);
    panel.rasterInspector().editState(2, ViewsInspector::Off);
    EXPECT_TRUE(renderer.getView(1)->getDisplayOptions().isRasterVisible());
    EXPECT_FALSE(renderer.getView(2)->getDisplayOptions().isRasterVisible());

    // Frames until the tiles have come: they are drawn in view 1's viewport only.
    auto* layer = dynamic_cast<RasterLayer*>(renderer.getNeighbours().rasters);
    ASSERT_TRUE(layer);
    auto tileDrawViewports = [&] {
        QSet<const void*> tileBuffers;
        if (const OverviewBufferPtr views1 = layer->getTileProvider().overviewBuffer(1))
            for (const OverviewPtr& level : views1->all())
                for (int x = level->currentTiles->getFromX(); x < level->currentTiles->getToX(); ++x)
                    for (int y = level->currentTiles->getFromY(); y < level->currentTiles->getToY(); ++y)
                        if (TilePtr tile = level->currentTiles->getTileAt(x, y); tile && tile->vertexBuffer)
                            tileBuffers.insert(tile->vertexBuffer.data());
        QSet<int> lefts;
        for (const RecordingRenderingEngine::Draw& d : engine->drawsOf(RecordingRenderingEngine::Triangles))
            if (tileBuffers.contains(d.buffer.data()))
                lefts.insert(d.viewport.x());
        return lefts;
    };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            engine->clearRecord();
            renderer.renderFrame();
            return !tileDrawViewports().isEmpty();
        },
        10000));
    EXPECT_EQ(tileDrawViewports(), QSet<int>{renderer.getView(1)->getViewportRect().getXMin()});
}
