/*
 * Drives the clipping-box dock from one "option" word, which is turned into its position in a
 * fixed word list. The first word toggles the dock; the others press a dock button and do nothing
 * while the dock is hidden.
 */
#include "Commands/CmdClippingBox.h"

#include "Commands/detail/CommandParts.h"

namespace {
// The order matters: executeImplementation uses the positions 0 to 3 as choices, so reordering the
// words changes what each one does.
const auto kClippingBoxWords = {QT_TRANSLATE_NOOP("Command", "Manager"), QT_TRANSLATE_NOOP("Command", "Reset"),
                     QT_TRANSLATE_NOOP("Command", "Push"),
                     QT_TRANSLATE_NOOP("Command", "Turn on edit clipping box function")};
}

QString CmdClippingBox::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "ClippingBox"));
}

QString CmdClippingBox::getDescription() const
{
    return CommandParts::choiceList(CommandParts::translatedWords(kClippingBoxWords));
}

CmdCategory CmdClippingBox::getCategory() const
{
    return Cmd_View;
}

QList<CommandParamInfo> CmdClippingBox::getParamsInfos() const
{
    return {CommandParamInfo("option", CPT_STRING, true, getDescription())};
}

void CmdClippingBox::executeImplementation()
{
    // A text that matches no word gives -1, which falls through every branch below and does
    // nothing.
    const int choice = CommandParts::translatedWords(kClippingBoxWords).indexOf(getParamValue("option"));
    ICommandWindow* window = commandTargets().window;
    const bool visible = window->isDockVisible(CommandDock::ClippingBox);
    if (choice == 0) {
        window->setDockVisible(CommandDock::ClippingBox, !visible);
        return;
    }
    if (!visible)
        return;
    if (choice == 1)
        window->pressDockButton(DockButton::ClippingBoxReset);
    else if (choice == 2)
        window->pressDockButton(DockButton::ClippingBoxPush);
    else if (choice == 3)
        window->pressDockButton(DockButton::ClippingBoxEditFunction);
}
