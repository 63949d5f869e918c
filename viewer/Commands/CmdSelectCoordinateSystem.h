#pragma once
// The command that opens the coordinate-system dialog. GUI thread only.
#include "Commands/Command.h"

class CmdSelectCoordinateSystem : public Command {
public:
    QString getName() const override;
    CmdCategory getCategory() const override;

protected:
    void executeImplementation() override;
};
