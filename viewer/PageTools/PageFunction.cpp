/*
 * Shared checks that tell the user why a sheet tool cannot work, plus shortcuts to the view
 * manager. A missing sheet also costs the tool its place on the stack, while a wrong view only
 * refuses the click.
 */
#include "PageTools/PageFunction.h"

#include "Common/INotifier.h"
#include "FunctionStack/FunctionStack.h"
#include "FunctionStack/IToolViewManager.h"

#include <QPointer>

bool PageFunction::requireShownPage()
{
    if (sheet().isPageEnabled())
        return true;
    context.getNotifier().showMessage(MessageKind::Information, tr("Vexal Viewer"),
                                      tr("Function requires displayed document."));
    FunctionStack* stack = &context.getFunctionStack();
    // The tool may be destroyed before the queued call runs; the QPointer is then null and nothing
    // is popped. Passing the stack as context object likewise drops the call if the stack goes
    // first.
    const QPointer<PageFunction> self(this);
    QMetaObject::invokeMethod(
        stack,
        [stack, self] {
            // Only while this tool is still the top one: the user may have started another.
            if (self && stack->size() > 0 && stack->functionAt(stack->size() - 1).data() == self.data())
                stack->popFunction();
        },
        Qt::QueuedConnection);
    return false;
}

bool PageFunction::requirePageOnView(const FunctionParams& params)
{
    if (pageOnView(sheet(), params))
        return true;
    context.getNotifier().showMessage(MessageKind::Information, QString(),
                                      tr("Can not use function when page on view is not active\n"));
    return false;
}

void PageFunction::setCursor(ViewCursor cursor) { context.getViewManager().setCursor(cursor); }

void PageFunction::repaint() { context.getViewManager().forceRenderingEngineRepaint(); }
