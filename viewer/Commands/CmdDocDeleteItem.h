#pragma once
// The command that triggers "Delete item" of the document tool bar. GUI thread only.
#include "Commands/Command.h"

class CmdDocDeleteItem : public Command {
public:
    QString getName() const override;
    CmdCategory getCategory() const override;

protected:
    void executeImplementation() override;
};
