/*
 * Turns the option text into its position in the window's list of layouts and passes that position
 * to the window.
 */
#include "Commands/CmdAutoSplitView.h"

#include "Commands/detail/CommandParts.h"

QString CmdAutoSplitView::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "AutoSplitView"));
}

QString CmdAutoSplitView::getDescription() const
{
    return CommandParts::choiceList(commandTargets().window->autoSplits());
}

CmdCategory CmdAutoSplitView::getCategory() const
{
    return Cmd_View;
}

QList<CommandParamInfo> CmdAutoSplitView::getParamsInfos() const
{
    return {CommandParamInfo("option", CPT_STRING, true, getDescription())};
}

void CmdAutoSplitView::executeImplementation()
{
    ICommandWindow* window = commandTargets().window;
    // The first entry gives 0; a text not in the list gives -1, which is passed on unchanged.
    window->autoSplit(window->autoSplits().indexOf(getParamValue("option")));
}
