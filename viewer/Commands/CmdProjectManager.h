#pragma once
// The command that shows the project panel when hidden and hides it when shown. GUI thread only.
#include "Commands/Command.h"

class CmdProjectManager : public Command {
public:
    QString getName() const override;
    CmdCategory getCategory() const override;

protected:
    void executeImplementation() override;
};
