#pragma once
// The command that adds a WMS source to the project. GUI thread only.
#include "Commands/Command.h"

class CmdOpenWms : public Command {
public:
    QString getName() const override;
    CmdCategory getCategory() const override;

protected:
    void executeImplementation() override;
};
