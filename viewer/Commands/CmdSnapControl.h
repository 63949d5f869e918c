#pragma once
// The command that switches snapping on or off. GUI thread only.
#include "Commands/Command.h"

class CmdSnapControl : public Command {
public:
    QString getName() const override;
    CmdCategory getCategory() const override;

protected:
    void executeImplementation() override;
};
