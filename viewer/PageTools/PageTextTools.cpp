/*
 * Three click tools for text on the sheet: one creates, one edits, one moves. The first two wait
 * in the editor's dialog inside dataPointBegin and share liveChangesOf, which writes each change
 * straight into the item. Cancelling thus means undoing those writes, by removing the new item or
 * restoring the old values. The move tool opens no dialog and holds its text between two clicks
 * instead. On a right release each pops itself off the stack, after which no member may be
 * touched.
 */
#include "PageTools/PageTextTools.h"

#include "Documents/DocItems/DocText.h"
#include "FunctionStack/FunctionStack.h"
#include "FunctionStack/IFunctionShell.h"
#include "FunctionStack/IToolViewManager.h"
#include "PageTools/IPageTextEditor.h"

namespace {

// The dialog's changes applied to the item as they come, each shown at once.
IPageTextEditor::LiveChanges liveChangesOf(DescribedDocItem& item, IViewManager& views)
{
    // The callbacks capture the item and the view manager by reference, so they must not be called
    // once either is gone. Callers keep the item alive for the whole dialog.
    IPageTextEditor::LiveChanges live;
    live.textChanged = [&item, &views](const QString& text) {
        item.setText(text);
        views.forceRenderingEngineRepaint();
    };
    live.settingsChanged = [&item, &views](bool custom, const ItemsSettings& settings) {
        if (custom)
            item.enableCustomSettings();
        else
            item.disableCustomSettings();
        item.setCustomSettings(settings);
        views.forceRenderingEngineRepaint();
    };
    return live;
}

} // namespace

// --- new text ---

NewTextFunction::NewTextFunction(FunctionContext& context, IPageTextEditor& textEditor)
    : PageFunction(context, NewTextFunctionId), editor(textEditor)
{
    context.getShell().statusFuncName(tr("Text"));
    statusMessage(tr("Select insertion point"));
}

bool NewTextFunction::dataPointBegin(const FunctionParams& params)
{
    const auto text = QSharedPointer<DocText>::create(params.viewportId);
    text->setPosition(params.stableGlobalCoords);
    // Added before the dialog opens, so that the live changes have an item on the page to show up
    // on.
    sheet().addItem(text);
    const std::optional<QString> typed =
        editor.editPageText(text->hasCustomSettings(), text->getSettings(), QString(),
                            liveChangesOf(*text, context.getViewManager()));
    // Cancelling and accepting an empty text end alike: an item without text would be left on the
    // sheet with nothing to see.
    if (!typed || typed->isEmpty())
        sheet().removeItem(text);
    else
        text->setText(*typed);
    return true;
}

bool NewTextFunction::breakPointEnd(const FunctionParams&)
{
    context.getFunctionStack().popFunction(); // this tool is gone now
    return true;
}

// --- edit text ---

editDocTextFunction::editDocTextFunction(FunctionContext& context, IPageTextEditor& textEditor)
    : PageFunction(context, EditDocTextFunctionId), editor(textEditor)
{
    context.getShell().statusFuncName(tr("EditText"));
    statusMessage(tr("Select document element text to edit"));
    setCursor(GunpointCursorRed);
}

bool editDocTextFunction::activate()
{
    if (!requireShownPage())
        return false;
    setCursor(GunpointCursorRed);
    return true;
}

bool editDocTextFunction::deactivate()
{
    sheet().clearSelection();
    setCursor(DefaultCursor);
    return true;
}

bool editDocTextFunction::dataPointBegin(const FunctionParams& params)
{
    if (!pageOnView(sheet(), params) || !params.view)
        return false;
    // The selection is only a means to find the item under the click; it is cleared again below
    // whatever happens.
    sheet().selectItem(params.globalCoords, *params.view);
    // Held here: the dialog's changes may outlive the selection.
    const DocItemPtr selected = sheet().getSelectedItem();
    // The cast gives null for an empty selection as well as for an item that is not a
    // DescribedDocItem, and then no dialog opens.
    if (auto* item = dynamic_cast<DescribedDocItem*>(selected.data()))
        edit(*item);
    sheet().clearSelection();
    return true;
}

void editDocTextFunction::edit(DescribedDocItem& item)
{
    // Flag, settings and text are read before the dialog opens, because its live changes overwrite
    // all three in the item.
    const bool wasCustom = item.hasCustomSettings();
    const ItemsSettings settings = item.getSettings();
    const QString text = item.getText();
    const std::optional<QString> typed =
        editor.editPageText(wasCustom, settings, text, liveChangesOf(item, context.getViewManager()));
    // Accepted settings are already in the item through the live changes, so only the text is set.
    // Unlike in the new text tool, an empty text is kept and the item stays.
    if (typed) {
        item.setText(*typed);
        return;
    }
    // Cancelled: the item as it was, its text included.
    if (wasCustom)
        item.enableCustomSettings();
    else
        item.disableCustomSettings();
    item.setCustomSettings(settings);
    item.setText(text);
    context.getViewManager().forceRenderingEngineRepaint();
}

bool editDocTextFunction::breakPointBegin(const FunctionParams&)
{
    sheet().clearSelection();
    return true;
}

bool editDocTextFunction::breakPointEnd(const FunctionParams&)
{
    context.getFunctionStack().popFunction(); // this tool is gone now
    return true;
}

// --- move text ---

moveDocTextFunction::moveDocTextFunction(FunctionContext& context) : PageFunction(context, MoveDocTextFunctionId)
{
    context.getShell().statusFuncName(tr("MoveText"));
    statusMessage(tr("Select document element text to move"));
    setCursor(GunpointCursorRed);
}

bool moveDocTextFunction::activate()
{
    if (!requireShownPage())
        return false;
    setCursor(GunpointCursorRed);
    return true;
}

bool moveDocTextFunction::deactivate()
{
    // Covered (a view tool, the rotate mode) or ended: the text stays where it is.
    letGo();
    return true;
}

bool moveDocTextFunction::dynamicUpdate(const FunctionParams& params)
{
    // Without a held text, or over a view that does not show it, the move is left unhandled and
    // the text stays put.
    if (!docText || !docText->isVisibleForView(params.viewportId))
        return false;
    docText->setPosition(params.stableGlobalCoords);
    return true;
}

bool moveDocTextFunction::dataPointBegin(const FunctionParams& params)
{
    if (!pageOnView(sheet(), params) || !params.view)
        return false;
    // The second click only lets go: the text remains where the last pointer move put it, and the
    // click's own coordinates are not used.
    if (docText) {
        letGo();
        return true;
    }
    sheet().selectItem(params.globalCoords, *params.view);
    // Null when nothing was hit or the item is not a DocText; the selection is then dropped, so no
    // item stays highlighted that cannot be moved.
    docText = sheet().getSelectedItem().dynamicCast<DocText>();
    if (docText)
        return true;
    sheet().clearSelection();
    return false;
}

bool moveDocTextFunction::breakPointBegin(const FunctionParams&)
{
    sheet().clearSelection();
    return true;
}

bool moveDocTextFunction::breakPointEnd(const FunctionParams&)
{
    // Must come before the pop, since letGo uses members of this tool.
    letGo();
    context.getFunctionStack().popFunction(); // this tool is gone now
    return true;
}

void moveDocTextFunction::letGo()
{
    // Harmless with nothing held, so deactivate and the right release can both call it. The text's
    // position is not restored.
    docText.reset();
    sheet().clearSelection();
}
