#pragma once
// What the navigation tools ask of the document sheet: whether a view shows the page, and
// taking it off a view. The document implements it. GUI thread only.
class IDocumentSheet {
public:
    virtual ~IDocumentSheet() = default;
    virtual bool isPageEnabledForView(int viewId) const = 0;
    virtual void disablePage(int viewId) = 0;
};
