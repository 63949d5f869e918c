#pragma once
// The command that saves the project, asking for a name when it has none. GUI thread only.
#include "Commands/Command.h"

class CmdSaveProject : public Command {
public:
    QString getName() const override;
    CmdCategory getCategory() const override;

protected:
    void executeImplementation() override;
};
