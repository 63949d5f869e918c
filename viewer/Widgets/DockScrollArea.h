#pragma once
// The contents of a dock inside a frameless scroll area that follows the dock's size. The
// dock asks for the room its controls want when it opens, and may still be made as small as
// a small screen leaves: its controls are then scrolled to, instead of holding the window
// taller or wider than the screen. GUI thread only.
#include <QScrollArea>

class QDockWidget;

class DockScrollArea : public QScrollArea {
    Q_OBJECT
public:
    // Moves the dock's widget into a new scroll area and makes that the dock's widget.
    static DockScrollArea* wrapContents(QDockWidget& dock);

    explicit DockScrollArea(QWidget* parent = nullptr);

    // The contents' own wish, unbounded (QScrollArea's stops at a few dozen lines of text).
    QSize sizeHint() const override;
};
