#pragma once
// The command that moves a view's camera: "ViewNo;Direction;Distance", the distance in percent of the view's size along the move (1;U;50 moves view 1 up by half its height). GUI thread only.
#include "Commands/Command.h"

class CmdMoveView : public Command {
public:
    QString getName() const override;
    QString getDescription() const override;
    CmdCategory getCategory() const override;
    QList<CommandParamInfo> getParamsInfos() const override;
    std::optional<QString> typedParameter(const QString& typed, QString* why) const override;

protected:
    void executeImplementation() override;
    void additionalParamCheck(const QString& name, const QString& value) override;
};
