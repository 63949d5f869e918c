#pragma once
// The real main window in this process for the tests on the test command's virtual display:
// the user's settings read from `home`, unattended boxes, shown at 1280 x 1000 with its
// OpenGL drawing widget. The configuration name is given back when it goes.
#include "Main/MainWindow.h"
#include "Main/UnattendedDialogs.h"
#include "Renderer/Renderer.h"
#include "Settings/ViewerState.h"
#include "Views/Window/ViewWindow.h"

#include <QCoreApplication>
#include <QOpenGLWidget>
#include <QTest>

#include <memory>

class RealWindow {
public:
    explicit RealWindow(const QString& home)
    {
        appstate.setApplicationDirPath(QCoreApplication::applicationDirPath());
        appstate.setUserHomeDirPath(home);
        appstate.config_file = QStringLiteral("viewer.cfg");
        appstate.config.setDefaultValues();
        appstate.loadUserConfiguration();
        MainWindowSetup setup;
        setup.dialogs = &dialogs;
        setup.panelDialogs = &dialogs;
        setup.serverPlugin = home + "/no-server-plugin";
        window = std::make_unique<MainWindow>(setup);
        window->initializeConnections();
        window->resize(1280, 1000);
        window->show();
        exposed = QTest::qWaitForWindowExposed(window.get());
        gl = qobject_cast<QOpenGLWidget*>(window->getViewWindow()->getRenderingEngineWidget());
    }
    ~RealWindow()
    {
        window.reset();
        appstate.config_file = QStringLiteral("viewer.cfg");
    }

    Renderer& renderer() const { return *window->getRendererPtr(); }

    UnattendedDialogs dialogs;
    std::unique_ptr<MainWindow> window;
    QOpenGLWidget* gl = nullptr;
    bool exposed = false;
};
