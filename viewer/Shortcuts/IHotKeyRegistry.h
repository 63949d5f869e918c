#pragma once
// What the edit dialog reads of the hot-keys dialog: the hot keys in force, the category
// names and the commands. GUI thread only.
#include "Commands/Command.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

class CmdShortcut;

class IHotKeyRegistry {
public:
    virtual ~IHotKeyRegistry() = default;
    // One pair per row from the top: (key text, command name with "|" and the parameter
    // appended when there is one).
    virtual QList<QPair<QString, QString>> getCurrentHotKeys() const = 0;
    // Category to display text, always holding Cmd_All ("All").
    virtual QMap<CmdCategory, QString> getCategoriesMap() const = 0;
    // The commands in registration order.
    virtual QList<CmdShortcut*> getFunctions() const = 0;
};
