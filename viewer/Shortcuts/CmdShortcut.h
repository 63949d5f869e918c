#pragma once
// The hot keys' handle on one command: its full name, category, the choices offered for its
// parameter or the hint for a free text, and the slot a hot key runs it through. Lives as
// long as the registry. GUI thread only.
#include "Commands/Command.h"

#include <QObject>
#include <QStringList>

class CmdShortcut : public QObject {
    Q_OBJECT
public:
    explicit CmdShortcut(CommandPtr command);

    QString getName() const;
    CmdCategory getCategory() const;
    // The values offered for a mandatory first parameter whose description lists them
    // ("A|B"); empty otherwise. A trailing empty value is dropped ("A|" offers A).
    QStringList getParams() const;
    // The description of a first parameter that lists no values: a hint for a free text.
    QString getPlaceHolder() const;
    Command* command() const { return m_command.get(); }

public slots:
    // Sets the first parameter (when the command has one) to the text and runs the
    // command; what the command layer throws passes to the caller.
    void execute(QString paramValue = QString());

private:
    CommandPtr m_command;
};
