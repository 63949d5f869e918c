// The document sheet in the window: made beside the markers, its tool bar filled with the
// menus, its node and inspectors put into the project panel, and the coordinate service's
// resets passed on.
#include "Main/MainWindow.h"

#include "Main/WindowDocument.h"

#include "Documents/Document.h"
#include "Settings/ViewerState.h"

void MainWindow::createDocument()
{
    m_document = std::make_unique<WindowDocument>(*this, *viewWindow, dialogs());
}

void MainWindow::attachDocumentToPanel()
{
    m_document->attachProjectPanel(*projectMngr, appstate.userHomeDirPath);
    m_document->viewsChanged(getCurrentViewportList());
}

void MainWindow::resetDocument(int viewId)
{
    if (m_document)
        m_document->document().resetDocument(viewId);
}

void MainWindow::clearDocument()
{
    if (m_document)
        m_document->document().clearDocument();
}
