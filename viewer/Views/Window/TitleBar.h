#pragma once
// The title bar of one view: two widget trees loaded from the viewer's forms (the buttons,
// and the close button that sits at the right end), never shown as windows but painted over
// the OpenGL frame by the view controls, which also forward the mouse to them. Owns both
// trees. GUI thread only.
#include <QSharedPointer>

class QPushButton;
class QWidget;
class View;

struct TitleBar {
    // Loads ":/forms/viewtoolbar.ui" and ":/forms/viewclosebutton.ui", marks every button
    // with the accessible name the style sheet selects and sets ":/styles/vexaldark.qss" on
    // both trees. Throws std::runtime_error naming the resource when one cannot be loaded.
    explicit TitleBar(const View& view);
    TitleBar(const TitleBar&) = delete;
    TitleBar& operator=(const TitleBar&) = delete;
    virtual ~TitleBar();

    QWidget* rootWidget = nullptr;
    QWidget* closeButtonRootWidget = nullptr;
    QPushButton* viewButton = nullptr;
    QPushButton* cameraButton = nullptr;
    QPushButton* projectionButton = nullptr;
    QPushButton* zoomButton = nullptr;
    QPushButton* linkButton = nullptr;
    QPushButton* closeButton = nullptr;
    QPushButton* showHiddenMenuButton = nullptr;
    QPushButton* displayModeButton = nullptr;
    QPushButton* modelDisplayModeButton = nullptr;
    QPushButton* removeCS = nullptr;
    QPushButton* spacingButton = nullptr;
    const View& view;

    // The width of a button as the bar counts it: its text in its own font plus 12 pixels.
    static int buttonWidth(const QPushButton* button);
};

using TitleBarPtr = QSharedPointer<TitleBar>;
