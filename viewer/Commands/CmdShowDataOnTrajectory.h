#pragma once
// The command that starts the trajectory-point pick: the mission photos and the videos' time
// nearest to the point clicked next. Does nothing while no mission is loaded. GUI thread only.
#include "Commands/Command.h"

class CmdShowDataOnTrajectory : public Command {
public:
    QString getName() const override;
    CmdCategory getCategory() const override;

protected:
    void executeImplementation() override;
};
