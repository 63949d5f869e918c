#pragma once
// The command that triggers "Place altitude point" of the document tool bar. GUI thread only.
#include "Commands/Command.h"

class CmdDocPlaceAltitudePoint : public Command {
public:
    QString getName() const override;
    CmdCategory getCategory() const override;

protected:
    void executeImplementation() override;
};
