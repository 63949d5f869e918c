#pragma once
// The command that sends the extent of the last clicked view to the peer program over the
// local command link ("Send coords"). GUI thread only.
#include "Commands/Command.h"

class CmdSendViewCoords : public Command {
public:
    QString getName() const override;
    CmdCategory getCategory() const override;

protected:
    void executeImplementation() override;
};
