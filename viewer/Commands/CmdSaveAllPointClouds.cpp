#include "Commands/CmdSaveAllPointClouds.h"

#include "Commands/CommandTargets.h"

QString CmdSaveAllPointClouds::getName() const
{
    return catalogueName(QT_TRANSLATE_NOOP("Command", "SaveAllPointClouds"));
}

CmdCategory CmdSaveAllPointClouds::getCategory() const
{
    return Cmd_Data;
}

void CmdSaveAllPointClouds::executeImplementation()
{
    ICommandEditor* editor = commandTargets().editor;
    // The list is taken once: a write does not change which clouds are loaded.
    const QStringList files = editor->loadedCloudFiles();
    for (const QString& file : files)
        editor->updateSourceFile(file);
}
