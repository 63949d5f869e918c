#pragma once
// The command that triggers the window's centre-on-point action. GUI thread only.
#include "Commands/Command.h"

class CmdCenterViewOnCoords : public Command {
public:
    QString getName() const override;
    CmdCategory getCategory() const override;

protected:
    void executeImplementation() override;
};
