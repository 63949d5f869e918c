#pragma once
// The command that rebuilds the view layout named by its text, one of the eight automatic layouts ("Default" for a text that names none). GUI thread only.
#include "Commands/Command.h"

class CmdAutoSplitView : public Command {
public:
    QString getName() const override;
    QString getDescription() const override;
    CmdCategory getCategory() const override;
    QList<CommandParamInfo> getParamsInfos() const override;

protected:
    void executeImplementation() override;
};
