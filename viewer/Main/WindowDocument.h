#pragma once
// The document sheet in the window: the document is made once the renderer and the view
// window exist, converts through the renderer, asks its questions through the window's
// dialogs, draws as the renderer's document neighbour and answers the tools as the view
// window's document. Its actions fill the document tool bar; "Clear project" hides the sheet
// and drops its items. GUI thread only.
#include "Documents/IDocumentDialogs.h"
#include "ProjectManager/DocumentInspectorsManager.h"

#include <QMap>

#include <memory>

class Document;
class IMainWindowDialogs;
class MainWindow;
class QToolBar;
class ProjectDocument;
class ProjectManagerWidget;
class RendererDocCoords;
class ViewWindow;
class WindowPageTools;

class WindowDocument : public IDocumentDialogs, public IDocumentLayoutDialogs {
public:
    WindowDocument(MainWindow& window, ViewWindow& viewWindow, IMainWindowDialogs& dialogs);
    // Takes the document out of the renderer and the view window first.
    ~WindowDocument() override;

    Document& document() { return *m_document; }
    // The page and angle tools behind the tool bar's actions.
    WindowPageTools& pageTools() { return *m_pageTools; }
    // Null until the project panel is attached.
    ProjectDocument* projectDocument() const { return m_projectDocument.get(); }
    // The actions in their order (separator at 11) and the bar's show/hide in the window.
    void fillToolBar(QToolBar& toolBar);

    // The Document node of the project panel, its inspectors and layouts (the panel exists
    // after the document); the panel is told of the views from then on.
    void attachProjectPanel(ProjectManagerWidget& panel, const QString& dataDirectory);
    void viewsChanged(const QMap<int, QString>& views);

    bool askOkCancel(const QString& title, const QString& text) override;
    void information(const QString& title, const QString& text) override;
    bool question(const QString& title, const QString& text) override;
    QString askLayoutName() override;
    QString saveFileName(const QString& title, const QString& directory, const QString& filters,
                         QString& selectedFilter) override;

private:
    MainWindow& m_window;
    ViewWindow& m_viewWindow;
    IMainWindowDialogs& m_dialogs;
    std::unique_ptr<RendererDocCoords> m_coords;
    std::unique_ptr<Document> m_document;
    std::unique_ptr<WindowPageTools> m_pageTools;
    std::unique_ptr<ProjectDocument> m_projectDocument;
};
