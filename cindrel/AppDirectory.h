#pragma once
// The converter's program directory followed by "/": where the EPSG tables are read from.
// Set once by main before any conversion; read by the writers. Main thread only.
#include <QString>

namespace cindrel {
QString appDirectory();
void setAppDirectory(const QString& directoryWithSlash);
} // namespace cindrel
