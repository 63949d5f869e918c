#pragma once
// The command that starts the broken-line cross-section tool. GUI thread only.
#include "Commands/Command.h"

class CmdBrokenCrossSection : public Command {
public:
    QString getName() const override;
    CmdCategory getCategory() const override;

protected:
    void executeImplementation() override;
};
