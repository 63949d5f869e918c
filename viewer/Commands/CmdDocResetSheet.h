#pragma once
// The command that triggers "Reset sheet" of the document tool bar. GUI thread only.
#include "Commands/Command.h"

class CmdDocResetSheet : public Command {
public:
    QString getName() const override;
    CmdCategory getCategory() const override;

protected:
    void executeImplementation() override;
};
