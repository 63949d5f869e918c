#pragma once
// Stands in for the window, the views, the markers and the class editor that the commands
// reach: records every call as one line ("op CrossProfile", "dock Camera 1", "fixedName
// Line 1 Kerb"), with a redraw log and a notifier from tests/support, and installs itself
// as the command targets for the life of the object. GUI thread only.
#include "Commands/CommandTargets.h"
#include "support/RecordingNotifier.h"
#include "support/RecordingViewManager.h"

#include <QMap>
#include <QStringList>

class FakeCommandTargets : public ICommandWindow,
                           public ICommandViews,
                           public ICommandMarkers,
                           public ICommandEditor {
public:
    FakeCommandTargets();
    ~FakeCommandTargets() override;

    // ICommandWindow
    void runOperation(WindowOperation operation) override;
    bool isDockVisible(CommandDock dock) const override;
    void setDockVisible(CommandDock dock, bool visible) override;
    void pressDockButton(DockButton button) override;
    QStringList autoSplits() const override;
    void autoSplit(int position) override;
    void documentActionClick(int position) override;
    void operationToolBarClick(const QString& text) override;
    void crossSectionMove(const QString& text) override;
    void startTool(SelectionTool tool) override;

    // ICommandViews
    bool hasView(int viewId) const override;
    QSet<quint16> cloudClasses(int viewId) const override;
    QSet<quint16> modelClasses(int viewId) const override;
    void setCloudClasses(int viewId, const QSet<quint16>& classes) override;
    void setModelClasses(int viewId, const QSet<quint16>& classes) override;
    QSize viewportSize(int viewId) const override;
    void translateCamera(int viewId, int dx, int dy) override;
    void setCameraTop(int viewId) override;
    void zoomBoundingBox(int viewId, const SDoubleBBox& box) override;

    // ICommandMarkers
    void addMarkerGroup(const QString& name) override;
    void startPlacement(MarkerPlacement kind) override;
    void setFixedName(MarkerPlacement kind, bool fixed, const QString& name) override;
    void setGroup(MarkerPlacement kind, const QString& group) override;
    void runOperation(MarkerOperation operation) override;

    // ICommandEditor
    QStringList classificationLayouts() const override;
    void applyClassificationLayout(const QString& name) override;
    void toggleClassificationSettings() override;
    QStringList loadedCloudFiles() const override;
    void updateSourceFile(const QString& fileName) override;

    struct FakeView {
        QSet<quint16> cloud;
        QSet<quint16> model;
        QSize size{800, 600};
    };
    QMap<int, FakeView> views;          // viewport id -> view
    QMap<CommandDock, bool> docks;      // visible docks
    QStringList layouts;                // saved classification layouts
    QStringList clouds;                 // loaded cloud files
    QStringList splits{"Default",          "Vertical split",    "Horizontal split", "Tiled split left",
                       "Tiled split right", "Tiled split top",  "Tiled split down", "Tiled split full"};
    QStringList calls;
    RecordingViewManager viewManager;
    RecordingNotifier notifier;
};
