#pragma once
// The main window as the commands' targets: window operations trigger the form's actions
// (so a command does what the menu entry does), docks are shown and hidden, the views are
// reached through the renderer. Targets whose subsystem the window does not have yet
// (selection tools, marker dialogs, clipping-box and cross-section dock buttons) tell the
// user on the status bar that they are not available. GUI thread only.
#include "Commands/CommandTargets.h"

class MainWindow;

class WindowCommandTargets : public ICommandWindow,
                             public ICommandViews,
                             public ICommandMarkers,
                             public ICommandEditor {
public:
    explicit WindowCommandTargets(MainWindow& window);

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

    bool hasView(int viewId) const override;
    QSet<quint16> cloudClasses(int viewId) const override;
    QSet<quint16> modelClasses(int viewId) const override;
    void setCloudClasses(int viewId, const QSet<quint16>& classes) override;
    void setModelClasses(int viewId, const QSet<quint16>& classes) override;
    QSize viewportSize(int viewId) const override;
    void translateCamera(int viewId, int dx, int dy) override;
    void setCameraTop(int viewId) override;
    void zoomBoundingBox(int viewId, const SDoubleBBox& box) override;

    void addMarkerGroup(const QString& name) override;
    void startPlacement(MarkerPlacement kind) override;
    void setFixedName(MarkerPlacement kind, bool fixed, const QString& name) override;
    void setGroup(MarkerPlacement kind, const QString& group) override;
    void runOperation(MarkerOperation operation) override;

    QStringList classificationLayouts() const override;
    void applyClassificationLayout(const QString& name) override;
    void toggleClassificationSettings() override;
    QStringList loadedCloudFiles() const override;
    void updateSourceFile(const QString& fileName) override;

    CommandTargets targets();

private:
    void trigger(const char* actionName);
    void partMissing(const char* what);

    MainWindow& window;
};
