#pragma once
// The command that sorts the markers of the selected group by name. GUI thread only.
#include "Commands/Command.h"

class CmdSortMarkers : public Command {
public:
    QString getName() const override;
    CmdCategory getCategory() const override;

protected:
    void executeImplementation() override;
};
