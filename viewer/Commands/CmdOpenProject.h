#pragma once
// The command that asks for a project file and loads it. GUI thread only.
#include "Commands/Command.h"

class CmdOpenProject : public Command {
public:
    QString getName() const override;
    CmdCategory getCategory() const override;

protected:
    void executeImplementation() override;
};
