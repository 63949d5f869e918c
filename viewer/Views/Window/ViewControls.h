#pragma once
// What every view shows besides its picture: the title bar above it (view name, camera
// direction, projection, zoom, display modes of clouds and models, link, cross section, a
// ">>" button for what does not fit, and the close button), painted over the OpenGL frame
// from widgets loaded from the viewer's forms; and, drawn with OpenGL inside the view, the
// progress bars of points and models, the rotation cube and the axes glyph. A click on a
// title-bar button makes that view the current one (getLastDataPointViewId) and asks for a
// menu at a window position; the view window shows it.
//
// One per renderer; title bars are made when first needed and kept for the life of the
// controls. GUI thread only.
#include "RenderingEngine/Texture.h"
#include "Views/IViewControls.h"
#include "Views/Window/TitleBar.h"

#include <QMap>
#include <QObject>
#include <QPoint>

class IViewControlsHost;
class QPushButton;
class QSignalMapper;

class ViewControls : public QObject, public IViewControls {
    Q_OBJECT
public:
    // The centre of the cube and of the axes glyph: this far left of the view's right edge
    // and below its top edge.
    static constexpr int CUBE_POS_X = 70;
    static constexpr int CUBE_POS_Y = 80;
    static constexpr int kTitleBarHeight = 23;

    explicit ViewControls(IViewControlsHost& host);
    ~ViewControls() override;

    // --- IViewControls ---
    void render(RenderingEngine& engine, View& view) override;
    void renderTitleBar(QPainter& painter, View& view, const QPoint& pos) override;
    bool mousePressEvent(QMouseEvent* event, int viewId) override;
    int getLastDataPointViewId() const override { return lastDataPointViewId; }
    void setViewWindowHeight(int height) override { viewWindowHeight = height; }
    void lockCameraButton(int viewId = -1) override { setButtonLock(viewId, &TitleBar::cameraButton, "rotationLocked", true); }
    void unlockCameraButton(int viewId = -1) override { setButtonLock(viewId, &TitleBar::cameraButton, "rotationLocked", false); }
    void lockZoomButton(int viewId = -1) override { setButtonLock(viewId, &TitleBar::zoomButton, "zoomLocked", true); }
    void unlockZoomButton(int viewId = -1) override { setButtonLock(viewId, &TitleBar::zoomButton, "zoomLocked", false); }
    void setCubeVisibility(bool visible) override { isCubeVisible = visible; }
    void setAxesVisibility(bool visible) override { areAxesVisible = visible; }

    // The title bar of a view id; null before its first paint.
    TitleBarPtr titleBar(int viewId) const { return titleBars.value(viewId); }
    // Makes the view's title bar when it has none.
    TitleBar& ensureTitleBar(const View& view);

signals:
    void viewMenuRequested(QPoint pos);
    void cameraMenuRequested(QPoint pos, bool isRotationLocked);
    void projectionMenuRequested(QPoint pos);
    void zoomMenuRequested(QPoint pos, bool isZoomLocked);
    void linkMenuRequested(QPoint pos);
    void displayModeMenuRequested(QPoint pos);
    void modelDisplayModeMenuRequested(QPoint pos);
    void crossSectionMenuRequested(QPoint pos);
    // Every button flag is true when that button is hidden from the title bar (the ones the
    // menu has to offer).
    void showHiddenButtonsMenuRequested(QPoint pos, bool isViewBtnHidden, bool isCameraBtnHidden,
                                        bool isProjectionBtnHidden, bool isZoomBtnHidden, bool isLinkBtnHidden,
                                        bool isDisplayModeHidden, bool isModelDisplayModeHidden,
                                        bool isRotationLocked, bool isZoomLocked, bool isCrossSectionBtnHidden);
    void viewCloseRequested(int viewId);

public slots:
    void viewButtonClicked(int viewId);
    void cameraButtonClicked(int viewId);
    void projectionButtonClicked(int viewId);
    void zoomButtonClicked(int viewId);
    void linkButtonClicked(int viewId);
    // Also asks for a new picture of every view, with or without a title bar.
    void closeButtonClicked(int viewId);
    void showHiddenMenuClicked(int viewId);
    void displayModeButtonClicked(int viewId);
    void modelDisplayModeButtonClicked(int viewId);
    void crossSectionButtonClicked(int viewId);
    void removeCrossSectionCLicked(int viewId);

private:
    // The title bar of a click, after making its view the current one; null without one.
    TitleBar* clickedBar(int viewId);
    // Just below the title bar, under the button (window pixels, y down).
    QPoint menuPosition(const TitleBar& bar, const QPushButton* button) const;
    void setButtonLock(int viewId, QPushButton* TitleBar::*button, const char* property, bool locked);
    // Shows and hides the buttons from left to right by what fits into the view's width.
    void fitButtons(TitleBar& bar);

    // The overlays drawn with OpenGL (ViewControlsOverlays.cpp).
    void renderProgressBar(RenderingEngine& engine, const View& view, bool modelBar);
    void renderRotationCube(RenderingEngine& engine, const View& view);
    void renderAxes(RenderingEngine& engine, const View& view);

    IViewControlsHost& host;
    TexturePtr texture;
    // The view menus act on until a title-bar button is pressed: the first view.
    int lastDataPointViewId = 1;
    QMap<int, TitleBarPtr> titleBars;
    QSignalMapper* viewButtonSignalMapper;
    QSignalMapper* cameraButtonSignalMapper;
    QSignalMapper* projectionButtonSignalMapper;
    QSignalMapper* zoomButtonSignalMapper;
    QSignalMapper* linkButtonSignalMapper;
    QSignalMapper* closeButtonSignalMapper;
    QSignalMapper* showHiddenMenuSignalMapper;
    QSignalMapper* displayModeButtonSignalMapper;
    QSignalMapper* modelDisplayModeButtonSignalMapper;
    QSignalMapper* removeCSSignalMapper;
    int viewWindowHeight = 0;
    bool isCubeVisible = true;
    bool areAxesVisible = false;
};
