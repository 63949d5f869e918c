#include "cindrel/AppDirectory.h"

#include <QCoreApplication>

namespace {
QString g_appDirectory;
}

namespace cindrel {

QString appDirectory()
{
    if (g_appDirectory.isEmpty() && QCoreApplication::instance())
        return QCoreApplication::applicationDirPath() + QLatin1Char('/');
    return g_appDirectory;
}

void setAppDirectory(const QString& directoryWithSlash)
{
    g_appDirectory = directoryWithSlash;
}

} // namespace cindrel
