#pragma once
// A command that can travel over the local command link: the base adds the reply sent back
// to the peer after the command has run. GUI thread only.
#include "Commands/Command.h"

#include <QByteArray>

class ServerCommand : public Command {
public:
    // The bytes to send back after the command has run; none by default.
    virtual QByteArray getResult() const;
};
