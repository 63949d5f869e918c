#pragma once
// The command that triggers "Clear items" of the document tool bar. GUI thread only.
#include "Commands/Command.h"

class CmdDocClearItems : public Command {
public:
    QString getName() const override;
    CmdCategory getCategory() const override;

protected:
    void executeImplementation() override;
};
