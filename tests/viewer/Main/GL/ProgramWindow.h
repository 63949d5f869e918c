#pragma once
// The real main window made and shown in this process as the program makes and shows it
// (Startup::showWindow), opening the files named after the program's name, its boxes and
// dialogs answered by `answers` (not owned). Shown over the whole screen, as the program shows
// it on a virtual display, unless `fillScreen` is false: then as it opens on a user's desktop,
// at the place the user's settings keep. "Send coords" goes to `commandLinkPort` (0: the
// command link's own port).
#include "Main/MainWindow.h"
#include "Main/Startup.h"
#include "Main/StartupOptions.h"
#include "Main/UnattendedDialogs.h"

#include <QStringList>

#include <memory>

inline std::unique_ptr<MainWindow> programWindow(UnattendedDialogs& answers, const QStringList& files = {},
                                                 bool fillScreen = true, quint16 commandLinkPort = 0)
{
    MainWindowSetup setup;
    setup.dialogs = &answers;
    setup.panelDialogs = &answers;
    setup.capacities = SceneCapacities{};
    setup.commandLinkPort = commandLinkPort;
    auto window = std::make_unique<MainWindow>(setup);
    window->initializeConnections();
    Startup::showWindow(*window, parseStartupOptions(QStringList{QStringLiteral("VexalViewer")} + files), nullptr,
                        fillScreen);
    return window;
}
