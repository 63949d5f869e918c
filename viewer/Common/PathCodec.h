#pragma once
// Conversion of paths to and from the 8-bit Windows-1250 bytes that older caches and
// project files were named from. Every place that hashes or stores a path as 8-bit text
// goes through here, so that cache names derived from paths agree across the system.
// Thread-safe: the codec object is stateless after lookup.
#include <QByteArray>
#include <QString>

namespace PathCodec {

// Windows-1250 bytes of `text`; characters the code page lacks become '?'.
QByteArray toCp1250(const QString& text);

// Whether Windows-1250 holds every character of `text` (toCp1250 then loses nothing).
bool canEncodeCp1250(const QString& text);

// The text whose Windows-1250 bytes are `bytes`.
QString fromCp1250(const QByteArray& bytes);

// `text` sent through its UTF-8 bytes and decoded again as Windows-1250. This is what an
// 8-bit text codec of Windows-1250 does to a string read from an INI file; kept so that
// callers that must match such strings can reproduce it. ASCII text is unchanged.
QString utf8ThroughCp1250(const QString& text);

} // namespace PathCodec
