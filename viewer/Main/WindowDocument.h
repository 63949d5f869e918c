#pragma once
// The document sheet in the window: the document is made once the renderer and the view
// window exist, converts through the renderer, asks its questions through the window's
// dialogs, draws as the renderer's document neighbour and answers the tools as the view
// window's document. Its actions fill the document tool bar; "Clear project" hides the sheet
// and drops its items. GUI thread only.
#include "Documents/IDocumentDialogs.h"

#include <memory>

class Document;
class IMainWindowDialogs;
class MainWindow;
class QToolBar;
class RendererDocCoords;
class ViewWindow;
class WindowPageTools;

class WindowDocument : public IDocumentDialogs {
public:
    WindowDocument(MainWindow& window, ViewWindow& viewWindow, IMainWindowDialogs& dialogs);
    // Takes the document out of the renderer and the view window first.
    ~WindowDocument() override;

    Document& document() { return *m_document; }
    // The page and angle tools behind the tool bar's actions.
    WindowPageTools& pageTools() { return *m_pageTools; }
    // The actions in their order (separator at 11) and the bar's show/hide in the window.
    void fillToolBar(QToolBar& toolBar);

    bool askOkCancel(const QString& title, const QString& text) override;
    QString saveFileName(const QString& title, const QString& directory, const QString& filters,
                         QString& selectedFilter) override;

private:
    MainWindow& m_window;
    ViewWindow& m_viewWindow;
    IMainWindowDialogs& m_dialogs;
    std::unique_ptr<RendererDocCoords> m_coords;
    std::unique_ptr<Document> m_document;
    std::unique_ptr<WindowPageTools> m_pageTools;
};
