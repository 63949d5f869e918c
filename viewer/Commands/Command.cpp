#include "Commands/Command.h"

#include <QCoreApplication>

#include <stdexcept>

namespace {

bool convertsTo(CommandParamType type, const QString& value)
{
    bool ok = true;
    switch (type) {
    case CPT_INT:
        value.toInt(&ok);
        break;
    case CPT_DOUBLE:
        value.toDouble(&ok);
        break;
    case CPT_STRING:
        break;
    }
    return ok;
}

} // namespace

QString Command::getDescription() const
{
    return QString();
}

CmdCategory Command::getCategory() const
{
    return Cmd_Data;
}

QList<CommandParamInfo> Command::getParamsInfos() const
{
    return paramsInfos.values();
}

void Command::additionalParamCheck(const QString&, const QString&)
{
}

QString Command::catalogueName(const char* word) const
{
    return getCategoryStr(getCategory()) + QLatin1Char('.') + QCoreApplication::translate("Command", word);
}

QString Command::getCategoryStr(CmdCategory category)
{
    switch (category) {
    case Cmd_All: return QCoreApplication::translate("Command", "All");
    case Cmd_Measure: return QCoreApplication::translate("Command", "Measure");
    case Cmd_Section: return QCoreApplication::translate("Command", "Section");
    case Cmd_Markers: return QCoreApplication::translate("Command", "Markers");
    case Cmd_Document: return QCoreApplication::translate("Command", "Document");
    case Cmd_Data: return QCoreApplication::translate("Command", "Data");
    case Cmd_Edit: return QCoreApplication::translate("Command", "Edit");
    case Cmd_Project: return QCoreApplication::translate("Command", "Project");
    case Cmd_Mission: return QCoreApplication::translate("Command", "Mission");
    case Cmd_View: return QCoreApplication::translate("Command", "View");
    case Cmd_Snap: return QCoreApplication::translate("Command", "Snap");
    case Cmd_Tools: return QCoreApplication::translate("Command", "Tools");
    }
    return QCoreApplication::translate("Command", "Data");
}

void Command::fillParamsInfos()
{
    // Filled once: later changes of a description (the lists of layouts) reach the dialogs
    // through getParamsInfos(), but names, types and mandatory flags never change.
    if (paramsInfos.isEmpty())
        initializeParamsInfos(getParamsInfos());
}

void Command::initializeParamsInfos(const QList<CommandParamInfo>& infos)
{
    for (const CommandParamInfo& info : infos)
        paramsInfos.insert(info.getName(), info);
}

QString Command::getParamValue(const QString& name)
{
    fillParamsInfos();
    if (!paramsInfos.contains(name))
        throw std::runtime_error("Command::getParamValue - param not recognized");
    return paramsValues.value(name);
}

void Command::setParamValue(const QString& name, const QString& value)
{
    fillParamsInfos();
    const auto info = paramsInfos.constFind(name);
    if (info == paramsInfos.constEnd())
        throw std::runtime_error("Command::setParamValue - param not recognized");
    if (!convertsTo(info->getType(), value))
        throw std::runtime_error("Command::setParamValue - param value cannot be converted to type");
    additionalParamCheck(name, value);
    paramsValues.insert(name, value);
}

void Command::execute()
{
    fillParamsInfos();
    for (auto it = paramsInfos.constBegin(); it != paramsInfos.constEnd(); ++it)
        if (it->isMandatory() && !paramsValues.contains(it.key()))
            throw std::runtime_error("Command::execute - mandatory param not set");
    executeImplementation();
}
