#pragma once
// A named, categorised action of the viewer that takes at most a few parameter texts: the
// base of the hot keys' commands and of the commands of the local command link. A command
// keeps only the values last set (kept between runs) and, filled on first use, the table
// of its declared parameters; it reaches its targets at each run through the targets the
// window installed (CommandTargets.h). GUI thread only.
//
// Misuse is reported by throwing std::runtime_error with one of the framework's texts; the
// framework catches nothing, so what a command's check or action throws reaches the caller.
#include "Commands/CommandParamInfo.h"

#include <QList>
#include <QMap>
#include <QString>

#include <memory>
#include <optional>

// The categories of commands; the values are kept in this order (Cmd_All is the hot-keys
// dialog's choice of every category, no command has it).
enum CmdCategory {
    Cmd_All = 0,
    Cmd_Measure = 1,
    Cmd_Section = 2,
    Cmd_Markers = 3,
    Cmd_Document = 4,
    Cmd_Data = 5,
    Cmd_Edit = 6,
    Cmd_Project = 7,
    Cmd_Mission = 8,
    Cmd_View = 9,
    Cmd_Snap = 10,
    Cmd_Tools = 11,
};

class Command {
public:
    virtual ~Command() = default;

    virtual QString getName() const = 0;
    virtual QString getDescription() const;
    virtual CmdCategory getCategory() const;
    // The declared parameters; the base gives the cached table's entries in key order.
    virtual QList<CommandParamInfo> getParamsInfos() const;

    // The stored text, or the empty text when none was set; throws on an undeclared name.
    QString getParamValue(const QString& name);
    // Checks the text by the parameter's type and the command's own check, then stores it;
    // throws on an undeclared name or a text that does not convert, and then keeps the
    // earlier value.
    void setParamValue(const QString& name, const QString& value);
    // Throws when a mandatory parameter has no value; otherwise runs the command.
    void execute();

    // The first parameter as the user typed it in the hot-key editor, its numbers read by the
    // reader of typed numbers in the user's form and written back in C, the form the command
    // reads when it runs ("1;U;12,5" on a Polish desktop is kept as "1;U;12.5"); none, with
    // `why`, for a text whose number is none or out of its range. By the parameter's type
    // here; a command whose text holds numbers of its own says how it reads them.
    virtual std::optional<QString> typedParameter(const QString& typed, QString* why) const;

    // The translated word of a category; "Data" for a value outside the enumeration.
    static QString getCategoryStr(CmdCategory category);

protected:
    virtual void executeImplementation() = 0;
    // A subclass's extra check of a value about to be stored: it refuses by throwing.
    virtual void additionalParamCheck(const QString& name, const QString& value);

    // The full name of a catalogue command: category word, "." and the translated word.
    QString catalogueName(const char* word) const;

private:
    void fillParamsInfos();
    void initializeParamsInfos(const QList<CommandParamInfo>& infos);

    QMap<QString, CommandParamInfo> paramsInfos;
    QMap<QString, QString> paramsValues;
};

using CommandPtr = std::shared_ptr<Command>;
