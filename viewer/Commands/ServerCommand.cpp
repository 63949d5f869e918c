/*
 * Supplies the default reply, an empty byte array, for commands that have nothing to send back.
 */
#include "Commands/ServerCommand.h"

QByteArray ServerCommand::getResult() const
{
    return QByteArray();
}
