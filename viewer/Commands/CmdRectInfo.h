#pragma once
// The command that pushes a new two-point rectangle selection tool, for point information onto the function stack. GUI thread only.
#include "Commands/Command.h"

class CmdRectInfo : public Command {
public:
    QString getName() const override;
    CmdCategory getCategory() const override;

protected:
    void executeImplementation() override;
};
