#pragma once
// What the tools ask of the document sheet: whether a view shows the page, taking it off a
// view, and that a cross section or profile changed under it. The document implements it.
// GUI thread only.
class IDocumentSheet {
public:
    virtual ~IDocumentSheet() = default;
    virtual bool isPageEnabledForView(int viewId) const = 0;
    virtual void disablePage(int viewId) = 0;
    virtual void crossSectionEdited() = 0;
};
