/*
 * Turns the command line's file names into calls on an IStartupFileTarget, in the order given.
 * Each name is made absolute and loses a trailing signature extension, then its suffix picks the
 * call; a suffix without one ends in a status line worded by notOpenedText. Failures are collected
 * and returned, so a file that cannot be opened does not stop those after it.
 */
#include "Main/StartupFiles.h"

#include "Common/LocalPath.h"
#include "Common/StringUtils.h"
#include "Settings/ListEntry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString StartupFiles::absoluteName(const QString& given)
{
    return LocalPath::absolute(given);
}

QString StartupFiles::notOpenedText(const QString& path)
{
    // Only what follows the last dot counts: "dem.tif.aux.xml" is judged as "xml".
    const QString suffix = QFileInfo(path).suffix();
    QString why;
    // GDAL would open these as rasters: a virtual dataset reads the files and addresses it
    // names, a sidecar belongs beside its raster.
    if (suffix.compare(QLatin1String("vrt"), Qt::CaseInsensitive) == 0)
        why = QCoreApplication::translate("MainWindow", "a GDAL virtual dataset reads the files and addresses it names");
    else if (suffix.compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0)
        why = QCoreApplication::translate("MainWindow",
                                          "an .xml file is no raster image (a raster's .aux.xml is read with the raster)");
    else if (suffix.isEmpty())
        why = QCoreApplication::translate("MainWindow", "the name has no suffix that tells its kind");
    else
        why = QCoreApplication::translate("MainWindow", "no kind of file the viewer opens has the suffix \"%1\"")
                  .arg(suffix);
    // Both values go in with one arg call; chained calls would expand a "%2" that happens to stand
    // in the path.
    return QCoreApplication::translate("MainWindow", "%1 is not opened: %2").arg(path, why);
}

QStringList StartupFiles::open(const QStringList& files, IStartupFileTarget& target)
{
    QStringList failures;
    // Kept outside the loop because openCloud takes it by reference: once a cloud clears it, later
    // clouds and images get false.
    bool warnError = true;
    const int count = int(files.size());
    for (int i = 0; i < count; ++i) {
        const QString name = StringUtils::SweepSignatureExtension(absoluteName(files.at(i)));
        const QString suffix = QFileInfo(name).suffix();
        // The name as typed is tried too, since the file may exist only with the extension that
        // was cut. A missing file is noted here and still goes on to the switch.
        if (!LocalPath::exists(name) && !LocalPath::exists(files.at(i)))
            failures << LocalPath::missingText(files.at(i));
        switch (ListEntry::resolveTypeByExtension(suffix)) {
        case etLAS:
        case etTXT:
            target.openCloud(name, warnError, i, count);
            break;
        case etIMG:
            target.openImage(name, warnError);
            break;
        case etVector:
            // Of the vector formats only KML and Shapefile hold markers (the descriptions
            // are translated, so the suffix decides).
            if (suffix.compare(QLatin1String("kml"), Qt::CaseInsensitive) == 0
                || suffix.compare(QLatin1String("shp"), Qt::CaseInsensitive) == 0)
                target.openMarkersFile(name);
            else
                target.showStatus(notOpenedText(name), mlWarning);
            break;
        case etMission:
            target.openMissionFile(name);
            break;
        default:
            // The comparison ignores case, so "Site.QVP" is loaded as a project too.
            if (suffix.toLower() != QLatin1String("qvp")) {
                target.showStatus(notOpenedText(name), mlWarning);
            } else if (!target.openProject(name)) {
                target.information(QCoreApplication::translate("MainWindow", "Information"),
                                   QCoreApplication::translate("MainWindow",
                                                               "Loading of project configuration was unsuccessful!"));
                // A missing project already has its line from the check before the switch; this
                // test keeps it from being listed twice.
                if (LocalPath::exists(name))
                    failures << QStringLiteral("%1: the project could not be loaded").arg(files.at(i));
            }
            break;
        }
    }
    return failures;
}
