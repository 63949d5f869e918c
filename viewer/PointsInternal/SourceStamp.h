#pragma once
// The source stamp of a cube cache: the size and modification time of the source the cache
// was built from, kept in basePath + ".src" as "size <bytes>\nmodified <ms since 1970 UTC>\n".
// The header copy holds only a source's first 512 bytes, and a text cloud grows without
// them changing: a stamp that no longer matches makes the cache count as not valid. A cache
// without a stamp (built before stamps were kept) is judged by its header copy alone.
// Any thread.
#include <QByteArray>
#include <QString>

namespace SourceStamp {

// A stamp file longer than this is broken.
constexpr int kMaxBytes = 256;

// The stamp of a source now; empty when it cannot be looked at.
QByteArray of(const QString& sourcePath);
// Throws std::runtime_error naming the file when it cannot be written.
void write(const QString& basePath, const QByteArray& stamp);
// True when the cache has no stamp or its stamp equals the source's now; false when they
// differ or the stamp is unreadable.
bool matches(const QString& basePath, const QString& sourcePath);

} // namespace SourceStamp
