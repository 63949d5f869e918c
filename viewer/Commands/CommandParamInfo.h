#pragma once
// The description of one parameter of a command: the key its value is set and read under,
// the text shown to the user (a list of values separated by "|", or a hint on the format of
// a free text), whether it must have a value before the command runs, and its type.
// A plain value, copied freely; any thread.
#include <QString>

// The types a parameter's text must convert to; the values are kept in this order.
enum CommandParamType { CPT_INT = 0, CPT_DOUBLE = 1, CPT_STRING = 2 };

class CommandParamInfo {
public:
    CommandParamInfo() = default;
    CommandParamInfo(const QString& name, CommandParamType type, bool isMandatory,
                     const QString& description = QString())
        : name(name), description(description), mandatory(isMandatory), type(type)
    {
    }

    QString getName() const { return name; }
    CommandParamType getType() const { return type; }
    QString getDescription() const { return description; }
    bool isMandatory() const { return mandatory; }

private:
    QString name;
    QString description;
    bool mandatory = false;
    CommandParamType type = CPT_STRING;
};
