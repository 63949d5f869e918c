#pragma once
// A label that reports a click of the left button with clicked(); the second press of a double
// click reports nothing more. The main window's status bar opens its history with it: the
// information line, elided to its width. GUI thread only.
#include "Widgets/ElidedLabel.h"

class QLabelClickable : public ElidedLabel {
    Q_OBJECT
public:
    // The flags are not used.
    explicit QLabelClickable(QWidget* parent = nullptr, Qt::WindowFlags flags = {});

signals:
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
