/*
 * Both forms give the same path for the same source path and cache directory, since the shorter
 * one only passes the application's directory to the longer.
 */
#include "Histograms/HistogramLocation.h"

#include "PointsInternal/cacheTools.h"
#include "Settings/ViewerState.h"

QString HistogramLocation::histogramFileOf(const QString& sourcePath)
{
    return histogramFileOf(appstate.getCacheDir(), sourcePath);
}

QString HistogramLocation::histogramFileOf(const QString& cacheDir, const QString& sourcePath)
{
    const QString h = cacheTools::getEncryptedFileName(sourcePath);
    return cacheDir + "/" + h.left(4) + "/" + h + ".hist";
}
