#pragma once
// The command that triggers "Length horizontal" of the document tool bar. GUI thread only.
#include "Commands/Command.h"

class CmdDocLengthHor : public Command {
public:
    QString getName() const override;
    CmdCategory getCategory() const override;

protected:
    void executeImplementation() override;
};
