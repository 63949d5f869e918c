// Loading a large KML of point markers the way the window does it: the marker list reads
// the file and hands the markers to the project panel, which files them in its tree; the
// Markers node is sorted; the views' marker overlay is rebuilt each time the panel says the
// markers changed. Beside it, the plain pass over the same file: an OGR loop reading every
// feature's name and position, one transformation of all positions into the project's
// system, and one overlay filled with the same pins. Prints both times, their ratio (goal:
// the window's load at most twice the plain pass), the number of overlay rebuilds, the
// machine's load and the peak memory. The plain pass runs first, twice; the faster counts.
//
//   bench_marker_load [markers]     (default 100000)
#include "BenchMeasures.h"

#include "Common/GdalOpenScope.h"
#include "Common/INotifier.h"
#include "Common/Logging.h"
#include "Common/IViewManager.h"
#include "Markers/Marker.h"
#include "Markers/MarkerGroupsProperties.h"
#include "Markers/MarkerLayerSource.h"
#include "Markers/MarkersList.h"
#include "ProjectManager/IMarkerPanelWindow.h"
#include "ProjectManager/IProjectPanelShell.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "ProjectManager/ProjectPanelDialogs.h"
#include "ProjectManager/PropertyInspectors/IPropertyInspectorHost.h"
#include "ProjectManager/Tree/MarkerNodes.h"
#include "ProjectManager/Tree/treeModel.h"
#include "Settings/ViewerState.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QTemporaryDir>
#include <QTreeView>

#include <gdal.h>
#include <ogr_api.h>
#include <ogr_spatialref.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int kUtm33 = 32633;

class QuietNotifier : public INotifier {
public:
    void showStatus(const QString&, MessageLevel) override {}
    void showMessage(MessageKind, const QString& title, const QString& text) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(title), qPrintable(text));
    }
};

class NoViews : public IViewManager {
public:
    bool getViewDisplayModes(int, int&, int&) const override { return false; }
    void requestFullRender(int, bool) override {}
    void requestFullRenderAllViews(bool) override {}
    void forceRenderingEngineRepaint() override {}
    void updateModels() override {}
    int getPointsRenderLimit(int) const override { return 0; }
};

class QuietShell : public IProjectPanelShell {
public:
    void fitAllViews() override {}
    void fitViewsToClouds() override {}
    void redrawViews(bool) override {}
    void startChooseViewport() override {}
    void statusMessage(const QString&) override {}
    void statusPoints(qint64) override {}
    void setDedicatedColorToProvider(const QString&, const QColor&) override {}
    void closeMissionWindows() override {}
    void setTrajectoryControlsEnabled(bool) override {}
    void discardEdits(const QString&) override {}
    void saveEdits(const QString&) override {}
};

class NoInspector : public IPropertyInspectorHost {
public:
    PropertyInspectorWidget* propertyInspectorWidget() override { return nullptr; }
    void setDockWidgetOnTop(QDockWidget*) override {}
};

// What the view window does when the markers change: a new overlay from every visible marker.
class OverlayRebuilder : public IMarkerPanelWindow {
public:
    explicit OverlayRebuilder(IMarkerLayerSource& source) : source(source) {}
    void startMarkerTool(MarkerTool) override {}
    void startCenterView() override {}
    void resetMarkerCounters() override {}
    void redrawMarkers() override { rebuild(); }
    void rebuild()
    {
        ++rebuilds;
        overlay = source.newMarkerOverlay();
        for (const OverlayMarker& marker : source.markers()) {
            if (!marker.visible || marker.coords.isEmpty())
                continue;
            const MarkerGroupLook look = source.markerGroup(marker.groupName);
            if (marker.shape == OverlayMarker::Point)
                overlay->addMarker(marker.coords.first(), marker.name, look.lineColor, float(look.lineWidth),
                                   look.labelsOn);
            else if (marker.shape != OverlayMarker::Other)
                overlay->addMarkerAreal(marker.coords, marker.name, look.lineColor, float(look.lineWidth),
                                        look.labelsOn);
        }
    }
    IMarkerLayerSource& source;
    MarkerOverlayPtr overlay;
    int rebuilds = 0;
};

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

struct Pin {
    QString name;
    double x, y, z;
};

// The plain pass: every feature's name and point, then all points into the project's system
// at once, then one overlay of pins.
double plainPass(const QString& kml, MarkerLayerSource& source, int& pins)
{
    const auto start = std::chrono::steady_clock::now();
    // The program's drivers open a name only inside an open of that file.
    const GdalOpenScope own(kml, GdalOpenScope::Kind::Vector);
    GDALDatasetH ds = GDALOpenEx(kml.toUtf8().constData(), GDAL_OF_VECTOR | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
    if (!ds)
        return -1.0;
    std::vector<Pin> read;
    for (int l = 0; l < GDALDatasetGetLayerCount(ds); ++l) {
        OGRLayerH layer = GDALDatasetGetLayer(ds, l);
        OGR_L_ResetReading(layer);
        while (OGRFeatureH f = OGR_L_GetNextFeature(layer)) {
            OGRGeometryH g = OGR_F_GetGeometryRef(f);
            const int nameField = OGR_F_GetFieldIndex(f, "Name");
            if (g && wkbFlatten(OGR_G_GetGeometryType(g)) == wkbPoint)
                read.push_back({QString::fromUtf8(nameField >= 0 ? OGR_F_GetFieldAsString(f, nameField) : ""),
                                OGR_G_GetX(g, 0), OGR_G_GetY(g, 0), OGR_G_GetZ(g, 0)});
            OGR_F_Destroy(f);
        }
    }
    GDALClose(ds);
    OGRSpatialReference wgs, utm;
    wgs.importFromEPSG(4326);
    wgs.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    utm.importFromEPSG(kUtm33);
    utm.SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
    std::unique_ptr<OGRCoordinateTransformation> to(OGRCreateCoordinateTransformation(&wgs, &utm));
    std::vector<double> xs, ys, zs;
    for (const Pin& p : read) {
        xs.push_back(p.x);
        ys.push_back(p.y);
        zs.push_back(p.z);
    }
    if (!to || !to->Transform(int(read.size()), xs.data(), ys.data(), zs.data()))
        return -1.0;
    MarkerOverlayPtr overlay = source.newMarkerOverlay();
    const QColor red(255, 0, 0);
    for (size_t i = 0; i < read.size(); ++i)
        overlay->addMarker(CVector3d(xs[i], ys[i], zs[i]), read[i].name, red, 1.0f, true);
    pins = int(read.size());
    return seconds(std::chrono::steady_clock::now() - start);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    GDALAllRegister();
    quietDebugLines(); // as the program runs without a log file
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    QTemporaryDir home;
    appstate.userHomeDirPath = home.path();
    appstate.app_cache_dir = home.filePath("cache");
    QuietNotifier notifier;
    CoordsysInfo& coords = appstate.coordInfo;
    if (!coords.Initialize() || !coords.SetActive(kUtm33)) {
        std::fprintf(stderr, "the EPSG tables are not beside the program\n");
        return 1;
    }
    MarkerGroupsProperties groups(home.path(), notifier);
    const QString kml = home.filePath("markers.kml");
    {
        // The file: point markers in a 20 km square of UTM 33, names in no order.
        MarkersList writer(groups, coords, notifier);
        writer.setQuestion([](const QString&, const QString&) { return true; });
        std::mt19937 random(11);
        std::uniform_real_distribution<double> east(400000.0, 420000.0), north(5500000.0, 5520000.0), up(100, 300);
        for (int i = 0; i < count; ++i)
            writer.AddMarker(new Marker(QStringLiteral("P%1").arg(random() % 1000000), east(random), north(random), up(random)));
        QString err;
        if (writer.Save(kml, err) != tvSuccess) {
            std::fprintf(stderr, "writing %s: %s\n", qPrintable(kml), qPrintable(err));
            return 1;
        }
    }
    benchmeasures::settleDisk();

    MarkersList list(groups, coords, notifier);
    list.setQuestion([](const QString&, const QString&) { return true; });
    MarkerLayerSource source(list, groups);
    int pins = 0;
    // Twice, the faster counts: the first pass also pays for opening the driver and reading
    // the file from the disk.
    const double plain = std::min(plainPass(kml, source, pins), plainPass(kml, source, pins));
    if (plain < 0) {
        std::fprintf(stderr, "the plain pass could not read %s\n", qPrintable(kml));
        return 1;
    }

    QuietShell shell;
    NoViews views;
    NoInspector inspector;
    ProjectPanelDialogs dialogs;
    ProjectPanelServices services;
    services.shell = &shell;
    services.notifier = &notifier;
    services.views = &views;
    services.inspectorHost = &inspector;
    services.dialogs = &dialogs;
    ProjectManagerWidget panel(services);
    OverlayRebuilder window(source);
    QObject::connect(&panel, &ProjectManagerWidget::markerAdded, [&window] { window.rebuild(); });
    list.setSink(&panel);
    panel.setMarkers(list, groups, window);

    const auto start = std::chrono::steady_clock::now();
    QString err;
    const TevStatus status = list.Load(kml, err);
    QItemSelectionModel* selection = panel.projectView()->selectionModel();
    const QModelIndex markersRow = panel.model()->indexOf(panel.model()->marker);
    selection->select(markersRow, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    selection->setCurrentIndex(markersRow, QItemSelectionModel::NoUpdate);
    panel.dispatchMenuEntry(panel.model()->marker, QStringLiteral("Sort markers"));
    const double window_ = seconds(std::chrono::steady_clock::now() - start);
    if (status == tvError) {
        std::fprintf(stderr, "loading %s: %s\n", qPrintable(kml), qPrintable(err));
        return 1;
    }

    std::printf("markers %d, read by the plain pass %d, listed %u, overlay rebuilds %d\n", count, pins,
                list.getCount(), window.rebuilds);
    std::printf("load through the panel (tree, sort, overlay) %.3f s, plain pass %.3f s, ratio %.2f (goal <= 2)\n",
                window_, plain, window_ / plain);
    std::printf("load %.2f, peak memory %.0f MB\n", benchmeasures::loadAverage(), benchmeasures::peakMemoryMB());
    return 0;
}
