#pragma once
// The command that asks for a project file name and saves. GUI thread only.
#include "Commands/Command.h"

class CmdSaveProjectAs : public Command {
public:
    QString getName() const override;
    CmdCategory getCategory() const override;

protected:
    void executeImplementation() override;
};
