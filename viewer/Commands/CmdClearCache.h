#pragma once
// The command that deletes the point-cache files after confirmation. GUI thread only.
#include "Commands/Command.h"

class CmdClearCache : public Command {
public:
    QString getName() const override;
    CmdCategory getCategory() const override;

protected:
    void executeImplementation() override;
};
