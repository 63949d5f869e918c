#pragma once
// The command that asks for point-cloud files and adds them to the project. GUI thread only.
#include "Commands/Command.h"

class CmdOpenPointCloud : public Command {
public:
    QString getName() const override;
    CmdCategory getCategory() const override;

protected:
    void executeImplementation() override;
};
