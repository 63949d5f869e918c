#pragma once
// A view window over a recording drawing widget, with a recording main window (its shell)
// and notifier, for the headless tests of routing, menus and data layers.
#include "RecordingNotifier.h"
#include "RecordingRenderingEngine.h"
#include "Views/Window/IViewWindowShell.h"
#include "Views/Window/ViewWindow.h"

#include <QStringList>
#include <QWidget>

// The drawing widget of the tests: draws nothing, records everything.
class RecordingEngineWidget : public QWidget, public RecordingRenderingEngine {
public:
    using QWidget::QWidget;
    IFrameRenderer* renderer = nullptr;
};

class RecordingWindowShell : public IViewWindowShell {
public:
    void statusFuncName(const QString& name) override { log << "funcName " + name; }
    void setPrevStatusPromptAndName() override { log << QStringLiteral("idlePrompt"); }
    void lockCameraRotation(int viewId) override { log << QStringLiteral("lock %1").arg(viewId); }
    void unlockCameraRotation(int viewId) override { log << QStringLiteral("unlock %1").arg(viewId); }
    bool areImagesSelected() const override { return false; }
    SDoubleBBox getSelectedBBox() const override { return {}; }
    bool hasPointData() const override { return true; }
    bool isProfileView(int) const override { return false; }
    void updateDisplayModeDock() override { log << QStringLiteral("updateDisplayModeDock"); }
    QStringList getAutoSplits() const override { return autoSplits; }
    void applyAutoSplit(int index) override { log << QStringLiteral("autoSplit %1").arg(index); }
    void zoomToScale() override { log << QStringLiteral("zoomToScale"); }
    void crossSectionEdited() override { log << QStringLiteral("crossSectionEdited"); }

    QStringList log;
    QStringList autoSplits;
};

// The window, its one view of 800 x 600 under a title bar, and the engine widget.
struct ViewWindowStage {
    ViewWindowStage()
    {
        window = std::make_unique<ViewWindow>(
            ViewWindowSetup{shell, notifier, SceneCapacities{1000, 1000, 1000, 1000},
                            [this](QWidget* parent, IFrameRenderer& renderer, bool) {
                                ++enginesMade;
                                engine = new RecordingEngineWidget(parent);
                                engine->renderer = &renderer;
                                return RenderingEngineWidget{engine, engine, [e = engine](IFrameRenderer* r) {
                                                                 e->renderer = r;
                                                             }};
                            }});
        window->initializeConnections();
        renderer().resize(800, 623);
        renderer().requestFullRenderAllViews(false);
    }

    Renderer& renderer() { return *window->getRendererPtr(); }

    RecordingWindowShell shell;
    RecordingNotifier notifier;
    RecordingEngineWidget* engine = nullptr;
    int enginesMade = 0;
    std::unique_ptr<ViewWindow> window;
};
