#pragma once
// The command that opens the project export dialog. GUI thread only.
#include "Commands/Command.h"

class CmdExportProject : public Command {
public:
    QString getName() const override;
    CmdCategory getCategory() const override;

protected:
    void executeImplementation() override;
};
