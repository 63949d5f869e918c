#pragma once
// The command that opens the settings dialog. GUI thread only.
#include "Commands/Command.h"

class CmdSettings : public Command {
public:
    QString getName() const override;
    CmdCategory getCategory() const override;

protected:
    void executeImplementation() override;
};
