#include "Shortcuts/CmdShortcut.h"

CmdShortcut::CmdShortcut(CommandPtr command) : m_command(std::move(command))
{
}

QString CmdShortcut::getName() const
{
    return m_command->getName();
}

CmdCategory CmdShortcut::getCategory() const
{
    return m_command->getCategory();
}

QStringList CmdShortcut::getParams() const
{
    const QList<CommandParamInfo> infos = m_command->getParamsInfos();
    if (infos.isEmpty() || !infos.first().isMandatory())
        return {};
    const QString description = infos.first().getDescription();
    if (!description.contains(QLatin1Char('|')))
        return {};
    QStringList values = description.split(QLatin1Char('|'));
    if (values.last().isEmpty())
        values.removeLast();
    return values;
}

QString CmdShortcut::getPlaceHolder() const
{
    const QList<CommandParamInfo> infos = m_command->getParamsInfos();
    if (infos.isEmpty())
        return {};
    const QString description = infos.first().getDescription();
    return description.contains(QLatin1Char('|')) ? QString() : description;
}

void CmdShortcut::execute(QString paramValue)
{
    const QList<CommandParamInfo> infos = m_command->getParamsInfos();
    if (!infos.isEmpty())
        m_command->setParamValue(infos.first().getName(), paramValue);
    m_command->execute();
}
