#pragma once
// The command that triggers "Save document image" of the document tool bar. GUI thread only.
#include "Commands/Command.h"

class CmdDocSaveDocumentImage : public Command {
public:
    QString getName() const override;
    CmdCategory getCategory() const override;

protected:
    void executeImplementation() override;
};
