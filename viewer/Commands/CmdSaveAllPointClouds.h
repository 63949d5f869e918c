#pragma once
// The command that writes the class edits of every loaded cloud back into its file. GUI thread only.
#include "Commands/Command.h"

class CmdSaveAllPointClouds : public Command {
public:
    QString getName() const override;
    CmdCategory getCategory() const override;

protected:
    void executeImplementation() override;
};
