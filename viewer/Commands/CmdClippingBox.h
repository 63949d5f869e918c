#pragma once
// The command that shows or hides the clipping-box dock ("Manager") or presses its Reset, Push or edit button (only while the dock is visible). GUI thread only.
#include "Commands/Command.h"

class CmdClippingBox : public Command {
public:
    QString getName() const override;
    QString getDescription() const override;
    CmdCategory getCategory() const override;
    QList<CommandParamInfo> getParamsInfos() const override;

protected:
    void executeImplementation() override;
};
