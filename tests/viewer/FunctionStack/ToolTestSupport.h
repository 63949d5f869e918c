#pragma once
// A headless stage for tools: views with real cameras, a view manager that fills event records
// the way the renderer does, the split tree, and recording stand-ins for the cross sections,
// the profile, the camera definitions, the document, the main window and the message boxes,
// gathered in one FunctionContext over a TwoLevelFunctionStack and the recording engine.
#include "RenderingEngine/IDisplayOptionsHost.h"
#include "Cameras/Camera.h"
#include "FunctionStack/FunctionContext.h"
#include "FunctionStack/IAreaEditor.h"
#include "FunctionStack/ICameraManager.h"
#include "FunctionStack/ICrossSectionManager.h"
#include "FunctionStack/IDocumentSheet.h"
#include "FunctionStack/IFunctionShell.h"
#include "FunctionStack/IProfilerManager.h"
#include "FunctionStack/IToolViewManager.h"
#include "FunctionStack/TwoLevelFunctionStack.h"
#include "RecordingNotifier.h"
#include "RecordingRenderingEngine.h"
#include "RenderingEngine/IDisplayOptionsHost.h"
#include "RenderingEngine/ViewDisplayOptions.h"
#include "Views/ViewportSplitter.h"

#include <QMap>
#include <QStringList>

#include <memory>
#include <mutex>
#include <vector>

// Points given as (x, y, z, class) relative to `origin`, read in portions relative to the
// origin of the pass's read context. A pass delivers only the points inside its planes (given
// in absolute coordinates, as the providers' planes are), so a search prism limits what is read. Every read is logged as
// "<name> <count>" into the shared log.
class ListProvider : public PointsProvider {
public:
    struct Point {
        float x, y, z;
        ClassCode cls;
    };
    struct Log {
        std::mutex mutex;
        QStringList reads;
        QStringList take();
    };
    ListProvider(QString name, std::vector<Point> points, CVector3d origin, std::shared_ptr<Log> log = {});

    QString getSourceName() const override { return m_name; }
    qint64 getPointsCount() const override { return qint64(m_points->size()); }
    qint64 getVisiblePointsCount() const override { return qint64(m_pass.size()); }
    SDoubleBBox getBoundBox(const SVector3d&) const override { return {}; }
    QSet<quint16> getClasses() const override { return {}; }
    void setDedicatedColor(SRGBA) override {}
    void displayParamsChanged() override {}
    void reset(int dataTypes, Planes planes, const PointsReadContext& context) override;
    void resetForDisplay(int dataTypes, Planes planes, DisplayMode, QSet<quint16>, const PointsReadContext& context) override
    {
        reset(dataTypes, planes, context);
    }
    PointsBufferPtr readPoints(int maxPointCount) override;
    void finish() override {}
    PointsProviderPtr getCopy() const override;

private:
    QString m_name;
    std::shared_ptr<const std::vector<Point>> m_points;
    CVector3d m_origin;
    std::shared_ptr<Log> m_log;
    std::vector<Point> m_pass;
    CVector3d m_passShift; // from the points' origin to the pass's
    size_t m_next = 0;
};

// A view over a viewport of the window, with a real camera (orthographic, looking down,
// scale world units per pixel) and a fixed depth for unprojecting.
class FakeView : public IToolView {
public:
    FakeView(int id, int width, int height, double scale = 0.1);
    int getViewId() const override { return id; }
    int getViewportWidth() const override { return width; }
    int getViewportHeight() const override { return height; }
    Camera& getCamera() override { return camera; }
    const Camera& getCamera() const override { return camera; }
    CVector3d getPivot() override;
    void invalidatePivot() override { ++pivotInvalidations; hasPivot = false; }
    void translateByVector(int startX, int startY, int endX, int endY, bool doUpdatePivot) override;
    bool isLinked() const override { return linkViewId != -1; }
    int getLinkViewId() const override { return linkViewId; }
    double getPixelSize() const override { return camera.calculatePixelSize(width, height); }
    QList<PointsProviderPtr> getPointsProviders() const override;
    const ViewDisplayOptions& getDisplayOptions() const override { return options; }

    int id;
    int width;
    int height;
    Camera camera;
    double depth = 50.0; // what the depth picker reports everywhere
    CVector3d pivot{1.0, 2.0, 3.0};
    bool hasPivot = false;
    int pivotInvalidations = 0;
    int linkViewId = -1;
    QList<PointsProviderPtr> providers;
    NullDisplayOptionsHost host;
    ViewDisplayOptions options;
    QStringList translations; // "sx sy ex ey pivot"
};
using FakeViewPtr = QSharedPointer<FakeView>;

class FakeViewManager : public IToolViewManager {
public:
    // IViewManager
    bool getViewDisplayModes(int, int&, int&) const override { return false; }
    void requestFullRender(int viewportId, bool) override { calls << QStringLiteral("render %1").arg(viewportId); }
    void requestFullRenderAllViews(bool) override { calls << QStringLiteral("renderAll"); }
    void forceRenderingEngineRepaint() override { ++repaints; }
    void updateModels() override {}
    int getPointsRenderLimit(int) const override { return 0; }
    // IToolViewManager
    IToolViewPtr getView(int viewId) override { return views.value(viewId); }
    IToolViewPtr getLastDataPointView() override { return lastDataPointView; }
    void setCursor(ViewCursor cursor) override { cursors << cursor; }
    void updateCoords(FunctionParams& params, const Viewport& viewport) override;
    void centerOnPoint(const CVector3d& p, int viewId) override;
    void zoomBoundingBox(const SDoubleBBox& box, int viewId) override;
    void setCameraTop(int viewId) override;

    QMap<int, FakeViewPtr> views;
    IToolViewPtr lastDataPointView;
    QList<ViewCursor> cursors;
    QStringList calls;
    int repaints = 0;
    TwoLevelFunctionStack* stack = nullptr; // for setCameraTop's popIfRotateFunction
};

class FakeCrossSections : public ICrossSectionManager {
public:
    QList<CPlane> getCrossSectionClippingPlanesInExternalCoords(int viewId) const override
    {
        return sectionPlanes.value(viewId);
    }
    QList<CPlane> getClippingBoxPlanesInExternalCoords(int viewId) const override { return boxPlanes.value(viewId); }
    bool hasAnyCrossSection() const override { return sectionView != -1; }
    int getViewId() const override { return sectionView; }
    QList<CPlane> getCrossSectionClippingPlanesInGlobalCoords(int viewId) const override
    {
        return sectionPlanesGlobal.value(viewId);
    }
    QList<CPlane> getClippingBoxPlanesInGlobalCoords(int viewId) const override { return boxPlanesGlobal.value(viewId); }
    QMap<int, QList<CPlane>> sectionPlanes; // absolute
    QMap<int, QList<CPlane>> boxPlanes;
    QMap<int, QList<CPlane>> sectionPlanesGlobal; // relative to the global origin
    QMap<int, QList<CPlane>> boxPlanesGlobal;
    int sectionView = -1; // the view that shows the sections; -1: no section
};

// The profile as a simple map: profile coordinates are global ones with x stretched by `unroll`
// and moved by `offset`; its camera coordinates are global ones with y stretched tenfold. It
// holds the points with x >= minX.
class FakeProfiler : public IProfilerManager {
public:
    bool isEnabled() const override { return viewId != -1; }
    int getViewId() const override { return viewId; }
    CVector3d getProfileFromGlobalCoords(const CVector3d& g) const override
    {
        return CVector3d(g.m_X * unroll, g.m_Y, g.m_Z) + offset;
    }
    CVector3d getGlobalFromProfileCoords(const CVector3d& p) const override
    {
        const CVector3d shifted = p - offset;
        return {shifted.m_X / unroll, shifted.m_Y, shifted.m_Z};
    }
    CVector3d getCameraFromGlobalCoords(const CVector3d& g) const override { return {g.m_X, 10.0 * g.m_Y, g.m_Z}; }
    CVector3d getGlobalFromCameraCoords(const CVector3d& c) const override { return {c.m_X, c.m_Y / 10.0, c.m_Z}; }
    SDoubleBBox getBoundingBoxInProfileCoords() const override { return box; }
    void drawLinesWithProfile(RenderingEngine& engine, const VertexBufferPtr& buffer, int lineCount) const override;
    ProfileContainment profileContainment() const override;

    int viewId = -1;
    CVector3d offset{100.0, 0.0, 0.0};
    double unroll = 1.0;
    double minX = 0.0; // the profile holds the points with x >= minX
    SDoubleBBox box;
    mutable int profileDraws = 0;
};

class FakeCameraManager : public ICameraManager {
public:
    void newCamera() override;
    void setCurrentCamera(const CVector3d& position, const CVector3d& target) override;
    void removeCurrentCamera() override;
    // Definitions by number, as "Camera n"; the current one.
    QMap<int, QPair<CVector3d, CVector3d>> definitions;
    int current = 0;
};

class FakeDocument : public IDocumentSheet {
public:
    bool isPageEnabledForView(int viewId) const override { return pageView == viewId; }
    void disablePage(int viewId) override
    {
        if (pageView == viewId)
            pageView = 0;
        calls << QStringLiteral("disablePage %1").arg(viewId);
    }
    void crossSectionEdited() override { calls << QStringLiteral("crossSectionEdited"); }
    bool isPageEnabled() const override { return pageView != 0; }
    void addItem(DocItemPtr) override {}
    void removeItem(DocItemPtr) override {}
    bool selectItem(const CVector3d&, IToolView&) override { return false; }
    void clearSelection() override {}
    DocItemPtr getSelectedItem() const override { return {}; }
    void deleteSelectedItem() override {}
    CVector3d getPageOrigin(int) const override { return {}; }
    void setPageOrigin(int, CVector3d) override {}
    double getPageScale(int) const override { return 1.0; }
    int pageView = 0;
    QStringList calls;
};

class FakeShell : public IFunctionShell {
public:
    void statusFuncName(const QString& name) override { calls << "funcName " + name; }
    void setPrevStatusPromptAndName() override { calls << QStringLiteral("idlePrompt"); }
    void lockCameraRotation(int viewId) override { calls << QStringLiteral("lock %1").arg(viewId); }
    void unlockCameraRotation(int viewId) override { calls << QStringLiteral("unlock %1").arg(viewId); }
    bool areImagesSelected() const override { return imagesSelected; }
    SDoubleBBox getSelectedBBox() const override { return selectedBox; }
    bool hasPointData() const override { return pointData; }
    bool isProfileView(int viewId) const override { return profileView == viewId; }

    QStringList calls;
    bool imagesSelected = false;
    SDoubleBBox selectedBox;
    bool pointData = true;
    int profileView = -1;
};

class FakeContext : public FunctionContext {
public:
    // One view of width x height over a window with room for its title bar.
    explicit FakeContext(int width = 400, int height = 300);
    ~FakeContext() override;

    RenderingEngine& getRenderingEngine() override { return engine; }
    ViewportSplitter& getViewportSplitter() override { return splitter; }
    FunctionStack& getFunctionStack() override { return *stack; }
    IToolViewManager& getViewManager() override { return views; }
    ICrossSectionManager& getCrossSectionManager() override { return sections; }
    ICameraManager& getCameraManager() override { return cameras; }
    IDocumentSheet& getDocument() override { return sheet ? *sheet : document; }
    IProfilerManager& getProfilerManager() override { return profiler; }
    CVector3d getGlobalOrigin() const override { return origin; }
    void setOutput(const QString& className, const FunctionOutputValues& values) override
    {
        outputs << qMakePair(className, values);
    }
    IFunctionShell& getShell() override { return shell; }
    INotifier& getNotifier() override { return notifier; }
    IAreaEditor& getAreaEditor() override { return areaEditor; }

    // Runs the queued start of the idle tool.
    void startStack();
    // The viewport of view 1 (or the one under a window pixel).
    Viewport viewport(int id = 1) const;
    FakeView& view(int id = 1) { return *views.views[id]; }
    // Names of the tools on the stack, bottom first.
    QStringList toolNames() const;

    RecordingRenderingEngine engine;
    ViewportSplitter splitter;
    FakeViewManager views;
    FakeCrossSections sections;
    FakeCameraManager cameras;
    FakeDocument document;
    IDocumentSheet* sheet = nullptr; // a real document in place of the recording one
    FakeProfiler profiler;
    FakeShell shell;
    RecordingNotifier notifier;
    NoAreaEditor areaEditor;
    CVector3d origin{1000.0, 2000.0, 100.0};
    QList<QPair<QString, FunctionOutputValues>> outputs;
    std::unique_ptr<TwoLevelFunctionStack> stack;
    QStringList stackSignals; // "push name|status", "pop"
    QStringList endedTools;   // the names of the tools the stack ended, in order
};

// A tool that logs what reaches it ("<name> <event> ...") and answers true: an editing tool,
// or a view tool when made so.
class ProbeTool : public BaseFunction {
    Q_OBJECT
public:
    ProbeTool(FunctionContext& context, QString name, QStringList& log, bool viewTool = false)
        : BaseFunction(context, viewTool ? ZoomRectFunctionId : MeasureDistanceFunctionId),
          m_name(std::move(name)),
          m_log(log),
          m_viewTool(viewTool)
    {
    }
    QString getName() const override { return m_name; }
    QString getStatus() const override { return QStringLiteral("probing"); }
    bool isViewFunction() const override { return m_viewTool; }
    bool dataPointBegin(const FunctionParams& p) override { return note("press", p); }
    bool dataPointEnd(const FunctionParams& p) override { return note("release", p); }
    bool breakPointBegin(const FunctionParams& p) override { return note("rpress", p); }
    bool breakPointEnd(const FunctionParams& p) override { return note("rrelease", p); }
    bool dynamicUpdate(const FunctionParams& p) override { return note("move", p); }
    bool snap(const FunctionParams& p) override
    {
        m_log << QStringLiteral("%1 snap %2 %3 %4").arg(m_name).arg(p.globalCoords.m_X).arg(p.globalCoords.m_Y).arg(p.globalCoords.m_Z);
        return true;
    }
    bool wheel(int delta) override { m_log << QStringLiteral("%1 wheel %2").arg(m_name).arg(delta); return true; }
    bool backspace() override { m_log << m_name + " backspace"; return true; }
    void render(RenderingEngine&, const FunctionParams&) override { m_log << m_name + " render"; }
    bool activate() override { m_log << m_name + " activate"; return true; }
    bool deactivate() override { m_log << m_name + " deactivate"; return true; }

    // The protected helpers, for their tests.
    using BaseFunction::setOutput;
    using BaseFunction::setPoint;
    using BaseFunction::setVector;
    using BaseFunction::snapSecPoint45DegToAxes;

private:
    bool note(const char* event, const FunctionParams& p)
    {
        m_log << QStringLiteral("%1 %2 %3 %4 v%5%6")
                     .arg(m_name, QLatin1String(event))
                     .arg(p.vx)
                     .arg(p.vy)
                     .arg(p.viewportId)
                     .arg(p.keyModifiers.testFlag(Qt::ShiftModifier) ? " shift" : "");
        return true;
    }
    QString m_name;
    QStringList& m_log;
    bool m_viewTool;
};
