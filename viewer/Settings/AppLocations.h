#pragma once
// Where the viewer keeps its caches and per-user files. Plain functions over
// QStandardPaths; they create nothing. Thread-safe.
#include <QString>

namespace AppLocations {

// The point-cloud cache root: the user's generic cache location followed by
// "Velkor Software/Vexal Viewer Cache". Per user, so it is always writable by that user,
// and independent of the application names set in main().
QString cacheRoot();

// The cache location of older versions: the system temporary directory followed by
// "/Vexal ViewerCache". Removed at start-up; never accepted as a cache root.
QString oldTempCache();

// The per-user data directory (QStandardPaths::AppDataLocation). Before main() sets the
// organisation and application names this is the bare per-user data folder.
QString userDataLocation();

// Where the file dialogs start before the user has chosen a folder: the user's documents
// folder, else the home folder.
QString documentsLocation();

} // namespace AppLocations
