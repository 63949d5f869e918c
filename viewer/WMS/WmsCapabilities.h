#pragma once
// Reads a WMS server's GetCapabilities answer (versions 1.1.1 and 1.3.0) into the layers a
// user may tick: each named layer with its title and one coordinate system with its bounds,
// preferring the active system. Nested layers come parent first, then each child in
// document order. The answer is bounded (kMaxAnswerBytes) and entity declarations are
// refused, so a hostile answer costs neither unbounded memory nor time. Any thread; each
// call has its own state.
#include "Settings/WmsSourceDef.h"

#include <QByteArray>
#include <QList>
#include <QString>

struct WmsCapabilities {
    QString version;        // the first "version" attribute met (the document element's)
    QList<wmslayer> layers; // named layers in document order
    int maxWidth = 0;       // the service's MaxWidth and MaxHeight; 0 when not named
    int maxHeight = 0;
    QString error;          // why nothing could be read (malformed XML, too large, entities)
};

namespace WmsCapabilitiesParser {

constexpr qint64 kMaxAnswerBytes = 16 * 1024 * 1024;

// activeEpsg: the active system's code (0 when none). Each element and attribute goes to
// the debug log with URLs redacted.
WmsCapabilities parse(const QByteArray& answer, int activeEpsg);

} // namespace WmsCapabilitiesParser
