#pragma once
// The command that shows or hides the camera dock ("Manager") or defines a camera from the dock's fields ("Define camera", only while the dock is visible). GUI thread only.
#include "Commands/Command.h"

class CmdCamera : public Command {
public:
    QString getName() const override;
    QString getDescription() const override;
    CmdCategory getCategory() const override;
    QList<CommandParamInfo> getParamsInfos() const override;

protected:
    void executeImplementation() override;
};
