#include "Commands/CmdSetClassification.h"

#include "Commands/detail/CommandParts.h"

#include <QDebug>

QString CmdSetClassification::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "SelectLayout"));
}

QString CmdSetClassification::getDescription() const
{
    const QStringList layouts = commandTargets().editor->classificationLayouts();
    // One layout still reads as a list of choices.
    return layouts.size() == 1 ? layouts.first() + QLatin1Char('|') : CommandParts::choiceList(layouts);
}

CmdCategory CmdSetClassification::getCategory() const
{
    return Cmd_Edit;
}

QList<CommandParamInfo> CmdSetClassification::getParamsInfos() const
{
    return {CommandParamInfo("option", CPT_STRING, true, getDescription())};
}

void CmdSetClassification::executeImplementation()
{
    const QString name = getParamValue("option");
    ICommandEditor* editor = commandTargets().editor;
    // A stored hot key may name a layout deleted since, or a path: only a saved layout of
    // exactly that name is applied.
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || !editor->classificationLayouts().contains(name)) {
        qWarning().noquote() << "CmdSetClassification: no classification layout named" << name;
        return;
    }
    editor->applyClassificationLayout(name);
}
