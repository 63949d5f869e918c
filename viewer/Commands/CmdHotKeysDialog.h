#pragma once
// The command that opens the hot-keys dialog. GUI thread only.
#include "Commands/Command.h"

class CmdHotKeysDialog : public Command {
public:
    QString getName() const override;
    CmdCategory getCategory() const override;

protected:
    void executeImplementation() override;
};
