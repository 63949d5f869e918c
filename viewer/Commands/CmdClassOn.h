#pragma once
// The command that shows point classes in chosen views: "ViewIDs;DisplayModes;ClassIDs", for example 1,2;C;2,7. GUI thread only.
#include "Commands/Command.h"

class CmdClassOn : public Command {
public:
    QString getName() const override;
    QString getDescription() const override;
    CmdCategory getCategory() const override;
    QList<CommandParamInfo> getParamsInfos() const override;
    std::optional<QString> typedParameter(const QString& typed, QString* why) const override;

protected:
    void executeImplementation() override;
};
