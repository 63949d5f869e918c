/*
 * Logs each shell call as one string in a shared list, so a test can compare whole sequences,
 * arguments included.
 */
#include "support/RecordingCoordsysShell.h"

void RecordingCoordsysShell::setTitle(const QString& text)
{
    calls << "setTitle(" + text + ")";
}

void RecordingCoordsysShell::removeAllClippingBox()
{
    calls << "removeAllClippingBox";
}

void RecordingCoordsysShell::resetDocument(int viewId)
{
    calls << QStringLiteral("resetDocument(%1)").arg(viewId);
}

void RecordingCoordsysShell::clearDocument()
{
    calls << "clearDocument";
}
