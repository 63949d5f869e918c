#pragma once
// The command that closes the main window as its close button does. GUI thread only.
#include "Commands/Command.h"

class CmdExit : public Command {
public:
    QString getName() const override;
    CmdCategory getCategory() const override;

protected:
    void executeImplementation() override;
};
