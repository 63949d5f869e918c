#pragma once
// The command that triggers "Measure angle between two vectors" of the document tool bar. GUI thread only.
#include "Commands/Command.h"

class CmdDocMeasureAngleBetweenTwoVectors : public Command {
public:
    QString getName() const override;
    CmdCategory getCategory() const override;

protected:
    void executeImplementation() override;
};
