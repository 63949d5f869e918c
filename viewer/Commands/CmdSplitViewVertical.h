#pragma once
// The command that starts the vertical split tool of the view window. GUI thread only.
#include "Commands/Command.h"

class CmdSplitViewVertical : public Command {
public:
    QString getName() const override;
    CmdCategory getCategory() const override;

protected:
    void executeImplementation() override;
};
