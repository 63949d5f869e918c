#pragma once
// The command that pushes a new corridor selection tool onto the function stack. GUI thread only.
#include "Commands/Command.h"

class CmdRoadClass : public Command {
public:
    QString getName() const override;
    CmdCategory getCategory() const override;

protected:
    void executeImplementation() override;
};
