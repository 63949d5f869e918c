#pragma once
// The command that applies a saved classification layout, chosen by name. GUI thread only.
#include "Commands/Command.h"

class CmdSetClassification : public Command {
public:
    QString getName() const override;
    QString getDescription() const override;
    CmdCategory getCategory() const override;
    QList<CommandParamInfo> getParamsInfos() const override;

protected:
    void executeImplementation() override;
};
