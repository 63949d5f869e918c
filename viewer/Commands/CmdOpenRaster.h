#pragma once
// The command that asks for raster images and adds them to the project. GUI thread only.
#include "Commands/Command.h"

class CmdOpenRaster : public Command {
public:
    QString getName() const override;
    CmdCategory getCategory() const override;

protected:
    void executeImplementation() override;
};
