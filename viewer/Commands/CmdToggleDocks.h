#pragma once
// The command that hides the visible docks, or shows again those it hid. GUI thread only.
#include "Commands/Command.h"

class CmdToggleDocks : public Command {
public:
    QString getName() const override;
    CmdCategory getCategory() const override;

protected:
    void executeImplementation() override;
};
