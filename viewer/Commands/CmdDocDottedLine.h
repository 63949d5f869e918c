#pragma once
// The command that triggers "Dotted line" of the document tool bar. GUI thread only.
#include "Commands/Command.h"

class CmdDocDottedLine : public Command {
public:
    QString getName() const override;
    CmdCategory getCategory() const override;

protected:
    void executeImplementation() override;
};
