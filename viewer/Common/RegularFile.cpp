#include "Common/RegularFile.h"

#include <QCoreApplication>
#include <QFileInfo>

bool isPresentButNotAFile(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isFile();
}

QString notARegularFileText(const QString& path)
{
    return QCoreApplication::translate("RegularFile",
                                       "Unable to open file: %1\nIt is not a regular file (a pipe, a device or a folder)")
        .arg(path);
}
