#include "Main/WindowDocument.h"

#include "Main/IMainWindowDialogs.h"
#include "Main/MainWindow.h"
#include "Main/WindowPageTools.h"

#include "Documents/Document.h"
#include "Documents/RendererDocCoords.h"
#include "Renderer/Renderer.h"
#include "Views/Window/ViewWindow.h"

#include <QFileDialog>
#include <QToolBar>

WindowDocument::WindowDocument(MainWindow& window, ViewWindow& viewWindow, IMainWindowDialogs& dialogs)
    : m_window(window), m_viewWindow(viewWindow), m_dialogs(dialogs)
{
    Renderer& renderer = *viewWindow.getRendererPtr();
    m_coords = std::make_unique<RendererDocCoords>(renderer);
    m_document = std::make_unique<Document>(renderer, &viewWindow);
    m_document->setCoords(m_coords.get());
    m_document->setDialogs(this);
    RendererNeighbours parts = renderer.getNeighbours();
    parts.document = m_document.get();
    renderer.setNeighbours(parts);
    viewWindow.setDocumentSheet(m_document.get());
    QObject::connect(&window, &MainWindow::documentRemoved, m_document.get(), &Document::clearProject);
    m_pageTools = std::make_unique<WindowPageTools>(window, viewWindow, dialogs);
}

WindowDocument::~WindowDocument()
{
    Renderer& renderer = *m_viewWindow.getRendererPtr();
    RendererNeighbours parts = renderer.getNeighbours();
    parts.document = nullptr;
    renderer.setNeighbours(parts);
    m_viewWindow.setDocumentSheet(nullptr);
}

void WindowDocument::fillToolBar(QToolBar& toolBar)
{
    toolBar.addActions(m_document->createActions([](const QString& path) { return MainWindow::getCustomIcon(path); }));
    m_pageTools->connectActions(*m_document);
    m_window.addAction(toolBar.toggleViewAction());
}

bool WindowDocument::askOkCancel(const QString& title, const QString& text)
{
    return m_dialogs.question(&m_window, title, text, true);
}

QString WindowDocument::saveFileName(const QString& title, const QString& directory, const QString& filters,
                                     QString& selectedFilter)
{
    QFileDialog dialog(&m_window, title, directory, filters);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    if (m_dialogs.exec(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    selectedFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().first();
}
