#pragma once
// The command that undoes the last class edit through the editor tool bar's action of that text. GUI thread only.
#include "Commands/Command.h"

class CmdUndoOperation : public Command {
public:
    QString getName() const override;
    CmdCategory getCategory() const override;

protected:
    void executeImplementation() override;
};
