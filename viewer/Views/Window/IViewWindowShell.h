#pragma once
// What the view window asks of the main window: the tools' shell (status texts, locks, the
// panel's selection), and for its menus the display-mode dock, the automatic split actions,
// the zoom-to-scale action and the document's notice of a cross-section edit. The main
// window implements it by forwarding to its own parts; tests hand a recorder. GUI thread
// only.
#include "FunctionStack/IFunctionShell.h"

#include <QStringList>

class IViewWindowShell : public IFunctionShell {
public:
    // The display-mode dock shows the current view's modes again.
    virtual void updateDisplayModeDock() = 0;
    // The texts of the automatic split actions, in order, and running the one of an index.
    virtual QStringList getAutoSplits() const = 0;
    virtual void applyAutoSplit(int index) = 0;
    // The main window's "Zoom to scale" (the tool with its dialog).
    virtual void zoomToScale() = 0;
    // The document learns that a cross section changed.
    virtual void crossSectionEdited() = 0;
};
