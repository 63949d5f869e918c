/*
 * Holds the parameters of a command and runs it. Subclasses declare parameters in
 * getParamsInfos(); setParamValue() checks and stores values as text, and execute() refuses to run
 * while a mandatory one is unset. typedParameter() turns user input into the C-locale text that
 * setParamValue() accepts.
 */
#include "Commands/Command.h"

#include "Common/TypedNumber.h"

#include <QCoreApplication>

#include <limits>
#include <stdexcept>

namespace {

// Whole-number parameters must fit an int, both when typed and when stored.
constexpr qint64 kLowestInt = std::numeric_limits<int>::min();
constexpr qint64 kLargestInt = std::numeric_limits<int>::max();

// A stored value is in C: what the hot-key editor wrote (typedParameter) or the local link sent.
bool convertsTo(CommandParamType type, const QString& value)
{
    switch (type) {
    case CPT_INT:
        return TypedNumber::readWhole(value, kLowestInt, kLargestInt, nullptr, QLocale::c()).has_value();
    case CPT_DOUBLE:
        return TypedNumber::read(value, QLocale::c()).has_value();
    case CPT_STRING:
        break;
    }
    // Text needs no conversion, so any string passes, even an empty one.
    return true;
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
    // Without an override a command that registers nothing has no parameters.
    return paramsInfos.values();
}

void Command::additionalParamCheck(const QString&, const QString&)
{
}

QString Command::catalogueName(const char* word) const
{
    // The category comes from the override, so the same word can serve twice: "Shape" gives
    // "Markers.Shape" or "Edit.Shape" when untranslated.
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
    // A value outside the enumerators reads as Data, matching the default of getCategory().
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
    // A declared but unset optional parameter gives an empty string.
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
    // Runs after the type check and before the insert, so an override that throws leaves the
    // earlier value in place.
    additionalParamCheck(name, value);
    paramsValues.insert(name, value);
}

std::optional<QString> Command::typedParameter(const QString& typed, QString* why) const
{
    const QList<CommandParamInfo> infos = getParamsInfos();
    // Only the first declared parameter decides how the text is read; with none, it comes back
    // unchanged.
    if (infos.isEmpty())
        return typed;
    switch (infos.first().getType()) {
    case CPT_INT:
        if (const auto v = TypedNumber::readWhole(typed, kLowestInt, kLargestInt, why))
            return QString::number(*v);
        return std::nullopt;
    case CPT_DOUBLE:
        if (const auto v = TypedNumber::read(typed))
            return QString::number(*v, 'g', QLocale::FloatingPointShortest);
        if (why)
            *why = TypedNumber::refusal(typed);
        return std::nullopt;
    case CPT_STRING:
        break;
    }
    return typed;
}

void Command::execute()
{
    // Needed before the loop: with an empty map, a command whose values were never set would skip
    // the mandatory check.
    fillParamsInfos();
    for (auto it = paramsInfos.constBegin(); it != paramsInfos.constEnd(); ++it)
        if (it->isMandatory() && !paramsValues.contains(it.key()))
            throw std::runtime_error("Command::execute - mandatory param not set");
    executeImplementation();
}
