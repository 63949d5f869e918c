#pragma once
// The bytes of a hot-key layout file and of "last.info". A layout file holds one line per
// hot key, top row first: the key in Qt's portable text, "|", the command's position in
// the catalogue, "|", the parameter text, CR LF; 8-bit text in the system's code page, no
// header. "last.info" holds the current layout's name, no line end. Any thread.
#include <QByteArray>
#include <QList>
#include <QString>

struct HotKeyLine {
    QString key;
    int index = 0;
    QString parameter;

    bool operator==(const HotKeyLine&) const = default;
};

namespace HotKeyLayoutFile {

QByteArray format(const QList<HotKeyLine>& lines);
// The lines in file order. A line ends at CR LF or a lone LF. A line with fewer than three
// fields or with an index outside the catalogue (0 to catalogueSize - 1) is skipped; an
// index that is not a number reads as 0; fields after the third are ignored. Lines with an
// empty key are kept: the caller adds no hot key for them.
QList<HotKeyLine> parse(const QByteArray& bytes, int catalogueSize);

QByteArray encodeText(const QString& text);
QString decodeText(const QByteArray& bytes);

} // namespace HotKeyLayoutFile
