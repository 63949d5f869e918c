#include "support/RecordingConversionHost.h"

void RecordingConversionHost::changeLASProgress(const QString& progressText, const QString& fileName)
{
    progress << fileName + ": " + progressText;
}

void RecordingConversionHost::deleteCloud(const QString& fileName)
{
    deleted << fileName;
    if (onDeleteCloud)
        onDeleteCloud(fileName);
}
