/*
 * Creates the document sheet with its coordinate converter and page tools, then registers it with
 * the renderer and the view window. The renderer must already exist at construction. The project
 * side is joined later by attachProjectPanel(), and until then view changes are dropped. Questions
 * from the document and the project part come back to this object, which shows them through the
 * window's dialogs.
 */
#include "Main/WindowDocument.h"

#include "Main/IMainWindowDialogs.h"
#include "Main/MainWindow.h"
#include "Main/WindowPageTools.h"

#include "Documents/Document.h"
#include "Documents/RendererDocCoords.h"
#include "ProjectManager/ProjectDocument.h"
#include "Renderer/Renderer.h"
#include "Views/Window/ViewWindow.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QToolBar>

WindowDocument::WindowDocument(MainWindow& window, ViewWindow& viewWindow, IMainWindowDialogs& dialogs)
    : m_window(window), m_viewWindow(viewWindow), m_dialogs(dialogs)
{
    Renderer& renderer = *viewWindow.getRendererPtr();
    // Made before the document, which is given a raw pointer to it, and declared before it too, so
    // it is destroyed after it.
    m_coords = std::make_unique<RendererDocCoords>(renderer);
    m_document = std::make_unique<Document>(renderer, &viewWindow);
    m_document->setCoords(m_coords.get());
    m_document->setDialogs(this);
    // The neighbours are read, changed in one field and written back, so the renderer's other
    // neighbours stay as they were.
    RendererNeighbours parts = renderer.getNeighbours();
    parts.document = m_document.get();
    renderer.setNeighbours(parts);
    viewWindow.setDocumentSheet(m_document.get());
    QObject::connect(&window, &MainWindow::documentRemoved, m_document.get(), &Document::clearProject);
    m_pageTools = std::make_unique<WindowPageTools>(window, viewWindow, dialogs);
}

WindowDocument::~WindowDocument()
{
    // The project part refers to the document and to this object, so it goes first. The document
    // is then withdrawn from the renderer and view window while it still exists, leaving them no
    // dangling pointer.
    m_projectDocument.reset();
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
    // On cancel the result is empty and selectedFilter keeps the caller's value.
    if (m_dialogs.exec(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    selectedFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles().first();
}

void WindowDocument::attachProjectPanel(ProjectManagerWidget& panel, const QString& dataDirectory)
{
    m_projectDocument = std::make_unique<ProjectDocument>(panel, *m_document, *this, dataDirectory);
    ProjectDocument* project = m_projectDocument.get();
    QObject::connect(m_document.get(), &Document::documentShownInProject, project, &ProjectDocument::addDocument);
    // The constructor connected the same signal to Document::clearProject earlier, so with direct
    // connections the sheet is cleared before the project part hears of it.
    QObject::connect(&m_window, &MainWindow::documentRemoved, project, &ProjectDocument::documentRemoved);
    QObject::connect(project, &ProjectDocument::documentToolBarRequested, &m_window, &MainWindow::showDocumentToolBar);
    QObject::connect(project, &ProjectDocument::statusWarning, &m_window, &MainWindow::statusWarning);
}

void WindowDocument::viewsChanged(const QMap<int, QString>& views)
{
    if (m_projectDocument)
        m_projectDocument->updateViews(views);
}

void WindowDocument::information(const QString& title, const QString& text)
{
    m_dialogs.message(&m_window, MessageKind::Information, title, text);
}

bool WindowDocument::question(const QString& title, const QString& text)
{
    return m_dialogs.question(&m_window, title, text, true);
}

QString WindowDocument::askLayoutName()
{
    QInputDialog dialog(&m_window);
    dialog.setWindowTitle(QObject::tr("Layout"));
    dialog.setLabelText(QObject::tr("Layout name:"));
    dialog.setTextValue(QString());
    // Cancelling gives an empty name, which isEmpty() cannot tell from accepting with nothing
    // typed.
    if (m_dialogs.exec(dialog) != QDialog::Accepted)
        return {};
    return dialog.textValue();
}
