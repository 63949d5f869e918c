// The window's hot keys: the commands' targets and the hot-keys dialog, which registers the
// commands and loads the last hot-key layout, so the hot keys work from start-up.
#include "Main/MainWindow.h"

#include "Commands/CommandCatalogue.h"
#include "Main/MainWindowForm.h"
#include "Main/WindowCommandTargets.h"
#include "Settings/ViewerState.h"
#include "Shortcuts/IShortcutPrompts.h"
#include "Commands/LocalCommandLink.h"
#include "Shortcuts/ShortcutMainMenu.h"

#include <QAction>

void MainWindow::createHotKeys()
{
    m_commandTargets = std::make_unique<WindowCommandTargets>(*this);
    installCommandTargets(m_commandTargets->targets());
    if (m_commandLinkPort == 0)
        m_commandLinkPort = Client::SEND_PORT_ID;
    m_commandLink = std::make_unique<LocalCommandLinkSender>(m_commandLinkPort);
    WindowParts link;
    link.commandLink = m_commandLink.get();
    setParts(link);
    m_shortcutPrompts = std::make_unique<ShortcutPrompts>();
    shortcutMainMenu =
        new ShortcutMainMenu(this, appstate.getUserHomeDirPath(), *m_shortcutPrompts, makeCommandCatalogue());
}

void MainWindow::removeHotKeys()
{
    // No hot key may run a command once its targets start to go.
    delete shortcutMainMenu;
    shortcutMainMenu = nullptr;
    removeCommandTargets();
    m_commandTargets.reset();
}
