#pragma once
// The command that triggers "Length vertical" of the document tool bar. GUI thread only.
#include "Commands/Command.h"

class CmdDocLengthVer : public Command {
public:
    QString getName() const override;
    CmdCategory getCategory() const override;

protected:
    void executeImplementation() override;
};
