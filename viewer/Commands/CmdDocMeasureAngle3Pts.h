#pragma once
// The command that triggers "Measure angle (three points)" of the document tool bar. GUI thread only.
#include "Commands/Command.h"

class CmdDocMeasureAngle3Pts : public Command {
public:
    QString getName() const override;
    CmdCategory getCategory() const override;

protected:
    void executeImplementation() override;
};
