#pragma once
// The main window's layout as the configuration and project files keep it ("MW/geometry",
// "MW/windowState"). Declared here, so that Settings never includes a header from Main/.
// The main window implements it; the services object installs it in the application state
// (ViewerState::setWindowLayout). GUI thread only.
#include <QByteArray>

class IWindowLayout {
public:
    virtual ~IWindowLayout() = default;

    // QMainWindow::saveGeometry / saveState(0) and their restoring counterparts.
    virtual QByteArray windowGeometry() const = 0;
    virtual QByteArray windowState() const = 0;
    virtual void restoreWindowGeometry(const QByteArray& geometry) = 0;
    virtual void restoreWindowState(const QByteArray& state) = 0;
};
