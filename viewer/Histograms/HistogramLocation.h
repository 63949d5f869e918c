#pragma once
// Where the histogram file of a data file lies: the cache directory, the first four digits
// of the MD5 name of its path, and that name with ".hist", beside the file's point cache.
// GUI thread (reads the application state's cache directory).
#include <QString>

namespace HistogramLocation {
// The histogram file of `sourcePath` under the application's cache directory.
QString histogramFileOf(const QString& sourcePath);
// The same under `cacheDir`. Any thread.
QString histogramFileOf(const QString& cacheDir, const QString& sourcePath);
} // namespace HistogramLocation
