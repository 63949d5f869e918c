#pragma once
// The common ground of the tools that draw on the document sheet: they work only while the
// sheet is shown (otherwise the user is told and the tool leaves the stack), some refuse a
// click in a view without the sheet, and they reach the sheet and its items through the
// function context. GUI thread only.
#include "Documents/DocItems/DocView.h"
#include "FunctionStack/BaseFunction.h"
#include "FunctionStack/IDocumentSheet.h"
#include "Views/ViewCursor.h"

class PageFunction : public BaseFunction {
    Q_OBJECT
public:
    using BaseFunction::BaseFunction;

protected:
    IDocumentSheet& sheet() const { return context.getDocument(); }
    // True while the sheet is shown in some view. Otherwise tells the user and takes this
    // tool off the stack once its push has finished (a tool that left the stack in its own
    // activate would be reported as pushed after its successor).
    bool requireShownPage();
    // True when the sheet is shown in the event's view; otherwise tells the user.
    bool requirePageOnView(const FunctionParams& params);
    static bool pageOnView(const IDocumentSheet& sheet, const FunctionParams& params)
    {
        return sheet.isPageEnabledForView(params.viewportId);
    }
    static DocView docView(const FunctionParams& params) { return DocView(*params.view); }
    void setCursor(ViewCursor cursor);
    void repaint();
};
