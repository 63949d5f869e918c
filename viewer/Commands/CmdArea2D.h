#pragma once
// The command that starts the 2D area tool and shows its result dialog. GUI thread only.
#include "Commands/Command.h"

class CmdArea2D : public Command {
public:
    QString getName() const override;
    CmdCategory getCategory() const override;

protected:
    void executeImplementation() override;
};
