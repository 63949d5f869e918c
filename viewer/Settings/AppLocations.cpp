#include "Settings/AppLocations.h"

#include <QDir>
#include <QStandardPaths>

namespace {
constexpr const char* kOrganization = "Velkor Software";
constexpr const char* kCacheFolder = "Vexal Viewer Cache";
} // namespace

namespace AppLocations {

QString cacheRoot()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    return QDir::cleanPath(base + "/" + kOrganization + "/" + kCacheFolder);
}

QString oldTempCache()
{
    return QDir::tempPath() + "/" + "Vexal Viewer" + "Cache";
}

QString userDataLocation()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QString documentsLocation()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
}

} // namespace AppLocations
