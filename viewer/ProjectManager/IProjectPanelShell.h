#pragma once
// What the project panel asks of the main window and of the parts it owns (views, function
// stack, editor, mission windows). The main window implements it and hands it to the panel
// with the panel's other services; tests hand a recorder. GUI thread only.
#include "Common/GeometryStructs.h"

#include <QColor>
#include <QString>
#include <QtGlobal>

class IProjectPanelShell {
public:
    virtual ~IProjectPanelShell() = default;

    // Every view fitted to all data; the views redrawn (rebuilding their colours or not).
    virtual void fitAllViews() = 0;
    // Every view fitted to its clouds whole, whatever else it shows (a view showing none: to
    // all data): the first framing of the clouds.
    virtual void fitViewsToClouds() = 0;
    virtual void redrawViews(bool rebuildColors) = 0;
    // The choose-viewport tool: the view the user picks then zooms to the panel's selected box.
    virtual void startChooseViewport() = 0;
    // The tool prompt line of the status bar, and the count of loaded points.
    virtual void statusMessage(const QString& text) = 0;
    virtual void statusPoints(qint64 points) = 0;
    // The colour the dedicated display mode draws that cloud's provider in.
    virtual void setDedicatedColorToProvider(const QString& cloudName, const QColor& color) = 0;
    // The mission's photo and video windows closed; the trajectory controls switched.
    virtual void closeMissionWindows() = 0;
    virtual void setTrajectoryControlsEnabled(bool enabled) = 0;

    // The class editor: dropping a source file's edits not yet written when its row leaves
    // the project, and writing them to the file. Which files hold edits is the project
    // model's Edited rows, which the editor keeps in step.
    virtual void discardEdits(const QString& fileName) = 0;
    virtual void saveEdits(const QString& fileName) = 0;
    // The views as the raster and WMS inspectors see them: how many there are (ids 1 to
    // that count), each view's raster display, and a zoom of every view to a box (local
    // coordinates). Without views: none, and nothing changes.
    virtual int viewCount() const { return 0; }
    virtual bool isRasterVisibleInView(int viewId) const
    {
        Q_UNUSED(viewId);
        return false;
    }
    virtual void setRasterVisibleInView(int viewId, bool visible)
    {
        Q_UNUSED(viewId);
        Q_UNUSED(visible);
    }
    virtual void zoomAllViewsToBox(const SDoubleBBox& box) { Q_UNUSED(box); }
};
