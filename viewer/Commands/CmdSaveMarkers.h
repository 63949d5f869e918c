#pragma once
// The command that asks for a file and saves the markers of the selected nodes. GUI thread only.
#include "Commands/Command.h"

class CmdSaveMarkers : public Command {
public:
    QString getName() const override;
    CmdCategory getCategory() const override;

protected:
    void executeImplementation() override;
};
