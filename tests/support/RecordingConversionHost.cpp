/*
 * Appends each progress report as one line, file name first.
 */
#include "support/RecordingConversionHost.h"

void RecordingConversionHost::changeLASProgress(const QString& progressText, const QString& fileName)
{
    progress << fileName + ": " + progressText;
}
