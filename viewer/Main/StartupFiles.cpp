#include "Main/StartupFiles.h"

#include "Common/StringUtils.h"
#include "Settings/ListEntry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString StartupFiles::absoluteName(const QString& given)
{
    return given.isEmpty() ? given : QDir::cleanPath(QFileInfo(given).absoluteFilePath());
}

QStringList StartupFiles::open(const QStringList& files, IStartupFileTarget& target)
{
    QStringList failures;
    bool warnError = true;
    const int count = int(files.size());
    for (int i = 0; i < count; ++i) {
        const QString name = StringUtils::SweepSignatureExtension(absoluteName(files.at(i)));
        const QString suffix = QFileInfo(name).suffix();
        if (!QFileInfo::exists(name) && !QFileInfo::exists(files.at(i)))
            failures << QStringLiteral("%1: no such file").arg(files.at(i));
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
            break;
        case etMission:
            target.openMissionFile(name);
            break;
        default:
            if (suffix.toLower() == QLatin1String("qvp") && !target.openProject(name)) {
                target.information(QCoreApplication::translate("MainWindow", "Information"),
                                   QCoreApplication::translate("MainWindow",
                                                               "Loading of project configuration was unsuccessful!"));
                if (QFileInfo::exists(name))
                    failures << QStringLiteral("%1: the project could not be loaded").arg(files.at(i));
            }
            break;
        }
    }
    return failures;
}
