#pragma once
// A label that reports clicks: clicked() on any mouse press, clickedDouble() on a double
// click of the left button. The main window's status bar opens its history with it: the
// information line, elided to its width. GUI thread only.
#include "Widgets/ElidedLabel.h"

class QLabelClickable : public ElidedLabel {
    Q_OBJECT
public:
    // The flags are not used.
    explicit QLabelClickable(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

signals:
    void clicked();
    void clickedDouble();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
