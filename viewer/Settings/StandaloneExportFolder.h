#pragma once
// What a folder chosen for a standalone project export holds. An export writes one project
// file (marked "standaloneConfiguration") and the sub-folders of its data; the next export
// into the same folder may replace those, and nothing else. GUI thread only.
#include <QFileInfoList>
#include <QString>
#include <QStringList>

namespace StandaloneExportFolder {

enum class Content {
    Empty,         // nothing in it, or it does not exist yet
    EarlierExport, // holds a project file of an earlier standalone export
    Other          // holds something else only: an export must not go there
};

// The sub-folders an export writes, without slashes ("config", "cloud", ...).
const QStringList& subFolders();
// Every entry of the folder: files and folders, hidden ones, names without a dot.
QFileInfoList entries(const QString& dir);
Content inspect(const QString& dir);
// Whether `file` is a project file written by a standalone export.
bool isExportProject(const QString& file);

} // namespace StandaloneExportFolder
