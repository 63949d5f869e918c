#pragma once
// The command that starts the 3D distance tool and shows its result dialog. GUI thread only.
#include "Commands/Command.h"

class CmdDistance : public Command {
public:
    QString getName() const override;
    CmdCategory getCategory() const override;

protected:
    void executeImplementation() override;
};
