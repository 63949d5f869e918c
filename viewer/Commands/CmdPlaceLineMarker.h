#pragma once
// The command that starts placing a line marker with a preset name and group: "Markername;GroupName". GUI thread only.
#include "Commands/Command.h"

class CmdPlaceLineMarker : public Command {
public:
    QString getName() const override;
    QString getDescription() const override;
    CmdCategory getCategory() const override;
    QList<CommandParamInfo> getParamsInfos() const override;

protected:
    void executeImplementation() override;
};
