#pragma once
// The command that opens the density-map dialog. GUI thread only.
#include "Commands/Command.h"

class CmdCreateDensityMap : public Command {
public:
    QString getName() const override;
    CmdCategory getCategory() const override;

protected:
    void executeImplementation() override;
};
