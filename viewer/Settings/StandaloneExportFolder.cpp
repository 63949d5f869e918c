#include "Settings/StandaloneExportFolder.h"

#include "Common/SettingsCopy.h"

#include <QDir>
#include <QSettings>

namespace StandaloneExportFolder {

const QStringList& subFolders()
{
    static const QStringList folders = {"config", "cloud", "downloads", "raster", "mission", "connections", "marker"};
    return folders;
}

QFileInfoList entries(const QString& dir)
{
    return QDir(dir).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                   QDir::Name);
}

bool isExportProject(const QString& file)
{
    const QFileInfo info(file);
    if (!info.isFile() || info.suffix().compare(QLatin1String("qvp"), Qt::CaseInsensitive) != 0)
        return false;
    SettingsCopy qs(file);
    return qs.status() == QSettings::NoError && qs.settings().value("standaloneConfiguration").toBool();
}

Content inspect(const QString& dir)
{
    const QFileInfoList all = entries(dir);
    if (all.isEmpty())
        return Content::Empty;
    for (const QFileInfo& entry : all)
        if (isExportProject(entry.filePath()))
            return Content::EarlierExport;
    return Content::Other;
}

} // namespace StandaloneExportFolder
