#pragma once
// The command that asks for a marker file and loads it. GUI thread only.
#include "Commands/Command.h"

class CmdLoadMarkers : public Command {
public:
    QString getName() const override;
    CmdCategory getCategory() const override;

protected:
    void executeImplementation() override;
};
