#pragma once
// The command that shows the classification settings dock (raised) or hides it. GUI thread only.
#include "Commands/Command.h"

class CmdClassificationSettings : public Command {
public:
    QString getName() const override;
    CmdCategory getCategory() const override;

protected:
    void executeImplementation() override;
};
