#pragma once
// The command that moves the cross section by the dock's steps: the text goes to the dock's move buttons unchanged. GUI thread only.
#include "Commands/Command.h"

class CmdCrossSectionMove : public Command {
public:
    QString getName() const override;
    QString getDescription() const override;
    CmdCategory getCategory() const override;
    QList<CommandParamInfo> getParamsInfos() const override;

protected:
    void executeImplementation() override;
};
