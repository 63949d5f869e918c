#pragma once
// The page and angle tools in the window: their start slots over the view window, the text
// dialog they ask through ("Text edit", made with the window as parent and run through the
// window's dialogs, so that tests script it), and the document tool bar's tool actions
// connected to the slots and enabled. Made with the document. GUI thread only.
#include "PageTools/IPageTextEditor.h"
#include "PageTools/PageToolStarts.h"

class Document;
class IMainWindowDialogs;
class QWidget;
class ViewWindow;

class WindowPageTools : public IPageTextEditor {
public:
    WindowPageTools(QWidget& window, ViewWindow& views, IMainWindowDialogs& dialogs);

    PageToolStarts& starts() { return m_starts; }
    // The document's tool actions, once its tool bar was built.
    void connectActions(Document& document);

    std::optional<QString> editPageText(bool customSettings, const ItemsSettings& settings, const QString& text,
                                        const LiveChanges& live) override;

private:
    QWidget& m_window;
    IMainWindowDialogs& m_dialogs;
    PageToolStarts m_starts;
};
