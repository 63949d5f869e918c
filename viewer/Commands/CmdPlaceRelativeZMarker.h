#pragma once
// The command that starts placing a relative-height marker with a preset group: "GroupName". GUI thread only.
#include "Commands/Command.h"

class CmdPlaceRelativeZMarker : public Command {
public:
    QString getName() const override;
    QString getDescription() const override;
    CmdCategory getCategory() const override;
    QList<CommandParamInfo> getParamsInfos() const override;

protected:
    void executeImplementation() override;
};
