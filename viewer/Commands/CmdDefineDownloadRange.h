#pragma once
// The command that starts the definition of the download range on the remote data server. GUI thread only.
#include "Commands/Command.h"

class CmdDefineDownloadRange : public Command {
public:
    QString getName() const override;
    CmdCategory getCategory() const override;

protected:
    void executeImplementation() override;
};
