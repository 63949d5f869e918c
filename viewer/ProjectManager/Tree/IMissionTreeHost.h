#pragma once
// What the mission's tree nodes ask of the project panel: the overlays rebuilt after a
// visibility change, the parent of photo windows, the status line and boxes, a video
// window opened (after the earlier ones closed), and the mission entry's commands that act
// on the views. The panel implements it. GUI thread only.
#include <QString>

class QWidget;

class IMissionTreeHost {
public:
    virtual ~IMissionTreeHost() = default;
    // Something of the mission was shown or hidden: its overlays are made again.
    virtual void missionVisibleChanged() = 0;
    // The window photo windows float over.
    virtual QWidget* mediaParent() = 0;
    virtual void missionStatusError(const QString& text) = 0;
    // A box with the application's name and the text.
    virtual void missionMessage(const QString& text) = 0;
    // Closes the open video windows, then opens this WebM file in a new one.
    virtual void openMissionVideo(const QString& file) = 0;
    // The mission entry's "Show data on trajectory point" and "Send coords".
    virtual void startTrajectoryPointPick() = 0;
    virtual void sendViewCoords() = 0;
};
