#pragma once
// The command that removes all markers after a confirmation. GUI thread only.
#include "Commands/Command.h"

class CmdDeleteAllMarkers : public Command {
public:
    QString getName() const override;
    CmdCategory getCategory() const override;

protected:
    void executeImplementation() override;
};
