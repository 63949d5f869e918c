#pragma once
// A renderer over the recording engine with fakes of its neighbours that log what they are
// asked, for the renderer's headless tests.
#include "FakePointsProvider.h"
#include "RecordingRenderingEngine.h"
#include "Renderer/Renderer.h"
#include "Settings/ViewerState.h"

#include <QMouseEvent>

#include <gtest/gtest.h>

#include <memory>

// Entries are the call's name followed by its arguments in a fixed layout, so rewording one breaks
// every expectation that spells it out.
class FakeControls : public IViewControls {
public:
    void render(RenderingEngine&, View& view) override { log << QStringLiteral("controls %1").arg(view.getViewId()); }
    void renderTitleBar(QPainter&, View& view, const QPoint& pos) override
    {
        log << QStringLiteral("title %1 %2 %3").arg(view.getViewId()).arg(pos.x()).arg(pos.y());
    }
    bool mousePressEvent(QMouseEvent* event, int viewId) override
    {
        // The position is floating point here, unlike the integer position in the title entry: a
        // press at 12.5 is logged as 12.5, while 12.0 appears as plain 12.
        log << QStringLiteral("titleBarEvent %1 %2 %3").arg(viewId).arg(event->position().x()).arg(event->position().y());
        // Reports the press as taken whatever the event or view, so a test of the declined path
        // needs its own override.
        return true;
    }
    int getLastDataPointViewId() const override { return current; }
    void setViewWindowHeight(int) override {}
    void lockCameraButton(int viewId) override { log << QStringLiteral("lockCamera %1").arg(viewId); }
    void unlockCameraButton(int viewId) override { log << QStringLiteral("unlockCamera %1").arg(viewId); }
    void lockZoomButton(int viewId) override { log << QStringLiteral("lockZoom %1").arg(viewId); }
    void unlockZoomButton(int viewId) override { log << QStringLiteral("unlockZoom %1").arg(viewId); }
    // A bool goes through arg as a number, giving "cube 1" or "cube 0", not true or false.
    void setCubeVisibility(bool visible) override { log << QStringLiteral("cube %1").arg(visible); }
    void setAxesVisibility(bool visible) override { log << QStringLiteral("axes %1").arg(visible); }

    int current = 1;
    QStringList log;
};

class FakeStack : public IRendererFunctionStack {
public:
    bool dataPointBegin(int x, int y, const Viewport& v) override { return note("dataPointBegin", x, y, v); }
    bool breakPointBegin(int x, int y, const Viewport& v) override { return note("breakPointBegin", x, y, v); }
    bool dataPointEnd(int x, int y, const Viewport& v) override { return note("dataPointEnd", x, y, v); }
    bool breakPointEnd(int x, int y, const Viewport& v) override { return note("breakPointEnd", x, y, v); }
    // The keyboard modifiers are left out of the entry, so the log cannot tell a plain move from
    // one with a key held.
    bool dynamicUpdate(int x, int y, Qt::KeyboardModifiers, const Viewport& v) override
    {
        return note("dynamicUpdate", x, y, v);
    }
    bool wheel(int delta) override
    {
        log << QStringLiteral("wheel %1").arg(delta);
        return true;
    }
    void render(RenderingEngine&) override { log << "render"; }
    int getLastEventViewportId() const override { return lastEvent; }
    bool isRotateCameraFunctionOnTop() const override { return rotateOnTop; }
    void startRotateMode() override { log << "startRotateMode"; }
    void endRotateMode() override { log << "endRotateMode"; }
    // Stays false even after startRotateMode, because this fake logs mode changes and keeps no
    // state from them. Only rotateOnTop can be switched by a test.
    bool isInRotateMode() const override { return false; }
    void popIfRotateFunction() override { log << "popIfRotateFunction"; }
    void popFunction() override { log << "popFunction"; }
    void startIdleFunction() override { log << "startIdleFunction"; }
    void startRotateCameraFunction() override { log << "startRotateCameraFunction"; }
    void startSplitViewVerticalFunction() override { log << "startSplitViewVerticalFunction"; }
    void startSplitViewHorizontalFunction() override { log << "startSplitViewHorizontalFunction"; }
    void startZoomRectFunction() override { log << "startZoomRectFunction"; }
    void startZoomToScaleFunction() override { log << "startZoomToScaleFunction"; }

    // Shared by the pointer handlers, which differ just in the name they pass. A dataPointBegin at
    // 10, 20 in viewport 1 becomes "dataPointBegin 10 20 view 1". The result is true each time, so
    // the renderer sees the event as accepted.
    bool note(const char* what, int x, int y, const Viewport& v)
    {
        log << QStringLiteral("%1 %2 %3 view %4").arg(what).arg(x).arg(y).arg(v.getId());
        return true;
    }
    int lastEvent = 1;
    bool rotateOnTop = false;
    QStringList log;
};

// Cross sections, profile and document in one, each logging its calls by name.
class FakeParts : public IRendererCrossSections, public IRendererDocument {
public:
    // Keeps a reference, not a copy: the list belongs to the caller and has to live longer than
    // this object.
    explicit FakeParts(QStringList& log) : log(log) {}
    void render(RenderingEngine&, View& view) override { log << QStringLiteral("parts %1").arg(view.getViewId()); }
    void writeToSettings(QSettings&) override { log << "parts write"; }
    void readFromSettings(QSettings&) override { log << "parts read"; }
    void removeCrossSectionByViewId(int viewId, bool) override { log << QStringLiteral("removeSection %1").arg(viewId); }
    // The target comes before the source, so "copySection 2 1" means into view 2 from view 1.
    void copyCrossSection(int to, int from) override { log << QStringLiteral("copySection %1 %2").arg(to).arg(from); }
    // The section queries answer "nothing there" and leave their output arguments untouched; they
    // are not logged either.
    CrossSectionShaderData crossSectionPlanes(int) const override { return {}; }
    bool crossSectionsBoundingBox(int, SDoubleBBox&) const override { return false; }
    bool sectionPlanesForRange(int, Planes&) const override { return false; }
    int sectionSourceViewId() const override { return 0; }
    void preRender(RenderingEngine&, View& view) override { log << QStringLiteral("preRender %1").arg(view.getViewId()); }
    // One view at most has a page. With pageView at its default of 0, view 1 has none until a test
    // sets the field to 1.
    bool isPageEnabledForView(int viewId) const override { return viewId == pageView; }
    void disablePage(int viewId) override { log << QStringLiteral("disablePage %1").arg(viewId); }
    void viewIsUnlocked(int viewId) override { log << QStringLiteral("viewIsUnlocked %1").arg(viewId); }
    double pointWidth(int) const override { return 0.2; }
    double pageScale(int) const override { return 1.0; }

    QStringList& log;
    int pageView = 0;
};

// A model layer that draws and loads nothing: fakes override what their test watches.
class NullModelLayer : public IModelLayer {
public:
    void render(View&, RenderingEngine&) override {}
    void prepare(View&) override {}
    bool isSettled(const View&) const override { return true; }
    // Drops the callback, so this layer never announces an arrival; it fits with isSettled, which
    // reports that nothing is pending.
    void setArrivalCallback(std::function<void()>) override {}
    QString loadingName() const override { return QStringLiteral("the model"); }
    QString failure(const View&) const override { return {}; }
    bool getRangeOfVisiblePoints(int, const Camera&, double, SDoubleBBox&) const override { return false; }
    bool getCenterOfMassOfVisiblePoints(int, const Camera&, int, int, CVector3d&) const override { return false; }
    void blockNewBufferRequests(bool) override {}
    bool boundingBox(SDoubleBBox&) const override { return false; }
    void setProvider(int, const ModelProviderPtr&) override {}
    void removeProvider(int, const QString&) override {}
    void updateModels(const QList<CPlane>&) override {}
    void setWireframe(bool) override {}
    void setLightAngle(double) override {}
    void setLightAzimuth(double) override {}
    ModelProviderPtr createModelProvider(const QString&) override { return {}; }
};

class RendererTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // These settings are global and outlive the test, so they are set before each renderer is
        // built, and a value changed by one test does not reach the next through them. Other
        // appstate fields get no such reset.
        appstate.config.cloudDetail = 50;
        appstate.crossSectionSettings.isBrokenSectionOn = false;
        renderer = std::make_unique<Renderer>(1000, SceneCapacities{1000, 1000, 1000, 1000});
        renderer->setRenderingEngine(&engine);
        renderer->setViewControls(&controls);
        RendererNeighbours parts;
        parts.functionStack = &stack;
        // One object fills both roles, which puts section and document calls in a single list and
        // keeps their relative order visible.
        parts.crossSections = &fakeParts;
        parts.document = &fakeParts;
        renderer->setNeighbours(parts);
        // The height is 600 for the viewport plus 23 for the title bar. It comes last, once the
        // engine, controls and neighbours are in place.
        renderer->resize(800, 623); // one viewport of 800 x 600 under its title bar
    }
    // Destroys the renderer while the fakes and the engine it points to still exist.
    void TearDown() override { renderer.reset(); }

    // Splits view 1 at x = 400 into views 1 (left) and 2 (right).
    void splitInTwo() { ASSERT_TRUE(renderer->getViewportSplitter().splitAt(400, 300, LeftRight)); }
    // Walks the splitter's viewports and returns a copy, which does not follow later splits or
    // resizes, so fetch it again after one. An unknown id yields invalidViewport instead of a
    // failure: asking for 2 before splitInTwo does that.
    Viewport viewportOf(int id)
    {
        ViewportIteratorPtr it = renderer->getViewportSplitter().getViewportIterator();
        while (it->hasNext()) {
            const Viewport v = it->getNext();
            if (v.getId() == id)
                return v;
        }
        return Viewport::invalidViewport;
    }

    RecordingRenderingEngine engine;
    FakeControls controls;
    FakeStack stack;
    // Must stay declared above fakeParts, which binds a reference to it on construction; members
    // are built in declaration order and destroyed in reverse.
    QStringList partsLog;
    FakeParts fakeParts{partsLog};
    std::unique_ptr<Renderer> renderer;
};
