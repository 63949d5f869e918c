#pragma once
// The command that triggers "Measure angle to horizontal plane" of the document tool bar. GUI thread only.
#include "Commands/Command.h"

class CmdDocMeasureAngleToHorizontalPlane : public Command {
public:
    QString getName() const override;
    CmdCategory getCategory() const override;

protected:
    void executeImplementation() override;
};
