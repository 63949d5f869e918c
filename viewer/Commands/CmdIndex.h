#pragma once
// The command that opens the help document. GUI thread only.
#include "Commands/Command.h"

class CmdIndex : public Command {
public:
    QString getName() const override;
    CmdCategory getCategory() const override;

protected:
    void executeImplementation() override;
};
