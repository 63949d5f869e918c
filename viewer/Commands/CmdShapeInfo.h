#pragma once
// The command that pushes a new polygon selection tool, for point information onto the function stack. GUI thread only.
#include "Commands/Command.h"

class CmdShapeInfo : public Command {
public:
    QString getName() const override;
    CmdCategory getCategory() const override;

protected:
    void executeImplementation() override;
};
