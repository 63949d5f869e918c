#pragma once
// The command that triggers "Place text" of the document tool bar. GUI thread only.
#include "Commands/Command.h"

class CmdDocPlaceText : public Command {
public:
    QString getName() const override;
    CmdCategory getCategory() const override;

protected:
    void executeImplementation() override;
};
