#pragma once
// What the tools ask of the document sheet: whether a view shows the page, taking it off a
// view, that a cross section or profile changed under it; and for the page tools, the page
// items (adding, removing, picking and deleting the selected one) and the sheet's corner in
// a view (the move-sheet tool). The document implements it. GUI thread only.
#include "VelkorGeometry/CVector3d.h"

#include <QSharedPointer>

class DocItem;
class IToolView;
using DocItemPtr = QSharedPointer<DocItem>;

class IDocumentSheet {
public:
    virtual ~IDocumentSheet() = default;
    virtual bool isPageEnabledForView(int viewId) const = 0;
    virtual void disablePage(int viewId) = 0;
    virtual void crossSectionEdited() = 0;

    // The sheet is shown in some view.
    virtual bool isPageEnabled() const = 0;
    // Attaches the document's item settings; texts go first (hit first), others last.
    virtual void addItem(DocItemPtr item) = 0;
    // Forgets the selection when it is that item; an item not listed changes nothing.
    virtual void removeItem(DocItemPtr item) = 0;
    // Selects and highlights the first item hit at the pointer (global coordinates) in the
    // view; requests a full render of the view; whether an item was hit.
    virtual bool selectItem(const CVector3d& pointerCoords, IToolView& view) = 0;
    virtual void clearSelection() = 0;
    virtual DocItemPtr getSelectedItem() const = 0;
    // Removes the selected item (if any) and renders all views.
    virtual void deleteSelectedItem() = 0;
    // The sheet's lower-left corner (global) in a view: zero for a view without a page.
    virtual CVector3d getPageOrigin(int viewId) const = 0;
    virtual void setPageOrigin(int viewId, CVector3d newOrigin) = 0;
    // World units per page millimetre.
    virtual double getPageScale(int viewId) const = 0;
};
