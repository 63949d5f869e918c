/*
 * Activation restores the shell's previous prompt and name, and a press is merely logged.
 */
#include "FunctionStack/IdleFunction.h"

#include "FunctionStack/IFunctionShell.h"

#include <QDebug>

bool IdleFunction::activate()
{
    context.getShell().setPrevStatusPromptAndName();
    return false;
}

bool IdleFunction::dataPointBegin(const FunctionParams&)
{
    qDebug() << "idleFunction";
    return false;
}
