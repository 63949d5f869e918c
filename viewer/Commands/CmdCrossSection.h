#pragma once
// The command that starts the cross-section tool (refused without a point cloud). GUI thread only.
#include "Commands/Command.h"

class CmdCrossSection : public Command {
public:
    QString getName() const override;
    CmdCategory getCategory() const override;

protected:
    void executeImplementation() override;
};
