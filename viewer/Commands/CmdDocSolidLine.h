#pragma once
// The command that triggers "Solid line" of the document tool bar. GUI thread only.
#include "Commands/Command.h"

class CmdDocSolidLine : public Command {
public:
    QString getName() const override;
    CmdCategory getCategory() const override;

protected:
    void executeImplementation() override;
};
