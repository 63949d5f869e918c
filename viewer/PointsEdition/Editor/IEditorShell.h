#pragma once
// What the editor asks of the main window besides the class edits' needs: the project
// panel's message line, the status prompt, the tool bars' icons, bringing the settings dock
// to the front, the window as parent of the editor's dialogs, and a Yes/No question. The main
// window implements it; tests script it. GUI thread only.
#include "PointsEdition/IEditHost.h"

#include <QIcon>

class QDockWidget;
class QWidget;

class IEditorShell : public IEditHost {
public:
    virtual void showPanelMessage(const QString& text) = 0;
    virtual void showPrompt(const QString& text) = 0;
    virtual QIcon customIcon(const QString& resource) = 0;
    virtual void bringDockToFront(QDockWidget* dock) = 0;
    virtual QWidget* dialogParent() = 0;
    // True for Yes.
    virtual bool confirm(const QString& title, const QString& text) = 0;
};
