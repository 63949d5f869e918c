#pragma once
// The command that rebuilds the triangulated models of the whole data and renders every view again. GUI thread only.
#include "Commands/Command.h"

class CmdRebuildModel : public Command {
public:
    QString getName() const override;
    CmdCategory getCategory() const override;

protected:
    void executeImplementation() override;
};
