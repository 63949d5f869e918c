#pragma once
// What the panel's marker branch asks of the window: starting the placing tools with their
// placement dialogs, the picking tools and the centre-view tool in the views, restarting the
// placement dialogs' counts, and redrawing the views after marker names or group looks
// changed. The main window implements it; tests hand a recorder. GUI thread only.
enum class MarkerTool { Point, Line, Shape, Circle, RelativeHeight, Delete, Rename };

class IMarkerPanelWindow {
public:
    virtual ~IMarkerPanelWindow() = default;
    // A placing tool: the tool started, the other tool dialogs hidden, its placement dialog
    // proposing its counted name, shown and activated. A picking tool: the tool started.
    virtual void startMarkerTool(MarkerTool tool) = 0;
    virtual void startCenterView() = 0;
    // The point, line, shape and circle names count from 1 again.
    virtual void resetMarkerCounters() = 0;
    // Overlay rebuilt and every view redrawn.
    virtual void redrawMarkers() = 0;
};
