#pragma once
// The command that clears the project after a confirmation question. GUI thread only.
#include "Commands/Command.h"

class CmdNewProject : public Command {
public:
    QString getName() const override;
    CmdCategory getCategory() const override;

protected:
    void executeImplementation() override;
};
