#pragma once
// The command that asks for a marker in a view and renames it. GUI thread only.
#include "Commands/Command.h"

class CmdRenameMarker : public Command {
public:
    QString getName() const override;
    CmdCategory getCategory() const override;

protected:
    void executeImplementation() override;
};
