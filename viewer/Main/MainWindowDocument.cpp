// The document sheet in the window: made beside the markers, its tool bar filled with the
// menus, and the coordinate service's resets passed on.
#include "Main/MainWindow.h"

#include "Main/WindowDocument.h"

#include "Documents/Document.h"

void MainWindow::createDocument()
{
    m_document = std::make_unique<WindowDocument>(*this, *viewWindow, dialogs());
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
