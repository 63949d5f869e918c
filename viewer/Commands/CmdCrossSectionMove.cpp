/*
 * Moves the cross section by one named step. The "option" text goes to the window, which does the
 * moving; the word list here serves only the description.
 */
#include "Commands/CmdCrossSectionMove.h"

#include "Commands/detail/CommandParts.h"

QString CmdCrossSectionMove::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "Move"));
}

QString CmdCrossSectionMove::getDescription() const
{
    return CommandParts::choiceList(CommandParts::translatedWords(
        {QT_TRANSLATE_NOOP("Command", "Forward"), QT_TRANSLATE_NOOP("Command", "Backward"),
         QT_TRANSLATE_NOOP("Command", "Left"), QT_TRANSLATE_NOOP("Command", "Right"),
         QT_TRANSLATE_NOOP("Command", "FastForward"), QT_TRANSLATE_NOOP("Command", "FastBackward"),
         QT_TRANSLATE_NOOP("Command", "FastLeft"), QT_TRANSLATE_NOOP("Command", "FastRight"),
         QT_TRANSLATE_NOOP("Command", "SlowForward"), QT_TRANSLATE_NOOP("Command", "SlowBackward"),
         QT_TRANSLATE_NOOP("Command", "SlowLeft"), QT_TRANSLATE_NOOP("Command", "SlowRight")}));
}

CmdCategory CmdCrossSectionMove::getCategory() const
{
    return Cmd_Section;
}

// The step words reach the user through getDescription, so the parameter help and the command
// description stay the same.
QList<CommandParamInfo> CmdCrossSectionMove::getParamsInfos() const
{
    return {CommandParamInfo("option", CPT_STRING, true, getDescription())};
}

// The text is not compared with the listed words here, so an unknown word also reaches the window.
void CmdCrossSectionMove::executeImplementation()
{
    commandTargets().window->crossSectionMove(getParamValue("option"));
}
