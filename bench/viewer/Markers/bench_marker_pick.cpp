// Picking a marker among many: the delete and rename tools' pick over 10,000 visible line
// markers of three segments each, against a plain loop over the same segments that measures
// only their distances to the line of sight. Prints the times of both and their ratio
// (goal: the pick at most twice the plain loop), with the machine's load.
#include "BenchMeasures.h"

#include "Cameras/Camera.h"
#include "FunctionStack/FunctionParams.h"
#include "FunctionStack/IToolView.h"
#include "Markers/Marker.h"
#include "Markers/MarkerGroupsProperties.h"
#include "Markers/MarkerPickingTools.h"
#include "Markers/MarkersList.h"
#include "RenderingEngine/ViewDisplayOptions.h"
#include "Tools/CoordsysInfo.h"
#include "VelkorGeometry/GeometricProc.h"

#include "Common/INotifier.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <random>

namespace {

class QuietNotifier : public INotifier {
public:
    void showStatus(const QString&, MessageLevel) override {}
    void showMessage(MessageKind, const QString&, const QString&) override {}
};

class TopView : public IToolView {
public:
    TopView()
    {
        camera.setProjection(CAMERA_PROJECTION_ORTHO);
        camera.zoomToScale(0.5, 1000, 1000);
    }
    int getViewId() const override { return 1; }
    int getViewportWidth() const override { return 1000; }
    int getViewportHeight() const override { return 1000; }
    Camera& getCamera() override { return camera; }
    const Camera& getCamera() const override { return camera; }
    CVector3d getPivot() override { return {}; }
    void invalidatePivot() override {}
    void translateByVector(int, int, int, int, bool) override {}
    bool isLinked() const override { return false; }
    int getLinkViewId() const override { return -1; }
    double getPixelSize() const override { return 0.5; }
    QList<PointsProviderPtr> getPointsProviders() const override { return {}; }
    const ViewDisplayOptions& getDisplayOptions() const override { throw std::logic_error("unused"); }
    Camera camera;
};

double seconds(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    QuietNotifier notifier;
    CoordsysInfo coords;
    MarkerGroupsProperties groups(home.path(), notifier);
    MarkersList list(groups, coords, notifier);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> where(-250.0, 250.0), step(-5.0, 5.0);
    const int markerCount = 10000;
    for (int i = 0; i < markerCount; ++i) {
        auto* m = new Marker;
        double x = where(random), y = where(random);
        for (int k = 0; k < 4; ++k) {
            m->AddCoords(double3(x, y, 0.0));
            x += step(random);
            y += step(random);
        }
        m->SetTypeFromCoords();
        list.AddMarker(m);
    }
    auto view = QSharedPointer<TopView>::create();
    FunctionParams params;
    params.view = view;
    params.pixelSize = 0.5;
    const int picks = 200;
    std::vector<CVector3d> cursors;
    for (int i = 0; i < picks; ++i)
        cursors.emplace_back(where(random), where(random), 0.0);

    int found = 0;
    auto start = std::chrono::steady_clock::now();
    for (const CVector3d& c : cursors) {
        params.globalCoords = c;
        found += pickMarker(list, params) ? 1 : 0;
    }
    const double pick = seconds(std::chrono::steady_clock::now() - start) / picks;

    // The plain loop: every segment's distance to the vertical line through the cursor.
    double sink = 0.0;
    const CVector3d d = view->camera.getZAxis();
    start = std::chrono::steady_clock::now();
    for (const CVector3d& c : cursors) {
        double best = 1e300;
        for (unsigned i = 0; i < list.getCount(); ++i) {
            const std::vector<double3>& v = list.getMarkerPtr(int(i))->coords();
            for (size_t k = 1; k < v.size(); ++k) {
                CVector3d onA, onB;
                const CVector3d a(v[k]), b(v[k - 1]);
                if (GeometricProc::LineLineDistance(a, b, c, c + d, onA, onB))
                    best = std::min(best, GeometricProc::PointLineDistance(a, b, onB, nullptr));
            }
        }
        sink += best;
    }
    const double plain = seconds(std::chrono::steady_clock::now() - start) / picks;
    std::printf("markers %d, picks %d, found %d (check %.1f)\n", markerCount, picks, found, sink);
    std::printf("pick %.3f ms, plain loop %.3f ms, ratio %.2f (goal <= 2)\n", pick * 1e3, plain * 1e3, pick / plain);
    std::printf("load %.2f, peak memory %.0f MB\n", benchmeasures::loadAverage(), benchmeasures::peakMemoryMB());
    return 0;
}
