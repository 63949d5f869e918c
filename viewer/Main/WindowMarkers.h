#pragma once
// The markers' tools and dialogs in the window: the four placement dialogs (made once with
// the window as parent), the placing, picking and trajectory point tools started in the
// views with what they reach, the project panel's marker branch as the place where markers
// are filed (in place of the markers' plain sink) and the panel's way back to the tools,
// the marker list's thirteen actions on the panel's slots and in the markers tool bar, and
// the markers as the project file keeps them. Made once the panel exists; taken down before
// the panel goes. GUI thread only.
#include "Main/IWindowParts.h"
#include "Markers/MarkerToolParts.h"
#include "ProjectManager/IMarkerPanelWindow.h"

#include <QList>
#include <QStringList>

class CircleMarkerDialog;
class DzMarkerDialog;
class MainWindow;
class MarkerGroupsProperties;
class MarkerParts;
class PointMarkerDialog;
class ProjectManagerWidget;
class QToolBar;
class ShapeMarkerDialog;
class ViewWindow;
struct SProjectMarker;

class WindowMarkers : public IMarkerTools, public IMarkerPanelWindow, public IMarkerList {
public:
    WindowMarkers(MainWindow& window, MarkerParts& markers, ProjectManagerWidget& panel, ViewWindow& views);
    ~WindowMarkers() override;

    PointMarkerDialog& pointDialog() const { return *m_point; }
    ShapeMarkerDialog& shapeDialog() const { return *m_shape; }
    CircleMarkerDialog& circleDialog() const { return *m_circle; }
    DzMarkerDialog& dzDialog() const { return *m_dz; }
    ToolDialogs toolDialogs() const;
    MarkerGroupsProperties& groups() const;
    // The placement dialog of a placing tool proposes its counted name again (and the shape
    // dialog takes the tool's mode).
    void prepareDialog(MarkerTool tool);
    // The markers list's actions in the order of the markers tool bar.
    void fillToolBar(QToolBar& bar) const;

    // The project file's "Marker files" (the loaded files, not "Cache") and "Markers" (the
    // markers of no file).
    QStringList markerFiles() const;
    QList<SProjectMarker> unsavedMarkers() const;
    void addUnsavedMarker(const SProjectMarker& marker);
    // A marker file whose markers were edited after it was read, as the project keeps it.
    bool editedMarkerFile(const QString& path, QList<SProjectMarker>& markers) const;
    void addEditedMarkerFile(const QString& path, const QList<SProjectMarker>& markers);
    void markerEditsKept();

    // IMarkerTools
    void pointMarker() override;
    void lineMarker() override;
    void shapeMarker() override;
    void circleMarker() override;
    void dzMarker() override;
    void startRenameFunction() override;
    void deleteMarker() override;
    void showDataOnTrajectoryPoint(bool active) override;
    void ShowDataOnTrajectory() override;

    // IMarkerPanelWindow
    void startMarkerTool(MarkerTool tool) override;
    void startCenterView() override;
    void resetMarkerCounters() override;
    void redrawMarkers() override;

    // IMarkerList
    int getCount() const override;
    void DeleteAll() override;

private:
    MarkerToolParts toolParts();
    void connectActions();

    MainWindow& m_window;
    MarkerParts& m_markers;
    ProjectManagerWidget& m_panel;
    ViewWindow& m_views;
    PointMarkerDialog* m_point;
    ShapeMarkerDialog* m_shape;
    CircleMarkerDialog* m_circle;
    DzMarkerDialog* m_dz;
};
