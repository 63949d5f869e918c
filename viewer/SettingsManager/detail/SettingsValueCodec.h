#pragma once
// How the values of settings sets are spelled in VexalViewer.ini: colours as one signed
// 32-bit integer or as "r,g,b" text, texts that a hand-edited file may hold unquoted, and
// the completion of bare palette file names. Used only inside SettingsManager/.
#include "Common/GeometryStructs.h"
#include "Common/SettingsTable.h"

#include <QColor>
#include <QString>

namespace SettingsValueCodec {

// The four bytes of the colour as one little-endian int32: red lowest, alpha highest.
qint32 colorToInt(const SRGBA& c);
SRGBA colorFromInt(qint32 v);

// "r,g,b" in decimal.
QString colorToText(const QColor& c);
// At least three comma-separated parts: the first three as base-10 integers (0 when not a
// number), alpha 255; fewer parts: red.
QColor colorFromText(const QString& text);

// A text value. An unquoted value with commas reads back from QSettings as a list: it is
// joined again, so "10,20,30" and "\"10,20,30\"" read alike.
QString textOf(const QVariant& v);

// Settings-table rows for the values of a kind: a text (any text row, or a text member),
// and a colour in "r,g,b" text (red when the key is missing).
template <class Owner>
SettingsField<Owner, QString> asText(const SettingsField<Owner, QString>& field)
{
    return field.spelledAs([](const QString& t) { return QVariant(t); }, &textOf);
}
template <class Owner>
SettingsField<Owner, QString> textField(const char* key, QString Owner::*member)
{
    return asText(SettingsField(key, member));
}
// A palette file name in `member`, completed when read by `complete` with the palette
// directory held in `paletteDir`.
template <class Owner, class Base>
SettingsField<Owner, QString> paletteField(const char* key, QString Owner::*member,
                                           QString Base::*paletteDir,
                                           QString (*complete)(const QString&, const QString&))
{
    return asText(SettingsField<Owner, QString>(
        key, [member](const Owner& o) { return o.*member; },
        [member, paletteDir, complete](Owner& o, const QString& stored) {
            o.*member = complete(stored, o.*paletteDir);
        }));
}
template <class Owner>
SettingsField<Owner, QColor> textColorField(const char* key, QColor Owner::*member)
{
    return SettingsField(key, member)
        .whenAbsent(QColor(255, 0, 0))
        .spelledAs([](const QColor& c) { return QVariant(colorToText(c)); },
                   [](const QVariant& v) { return colorFromText(textOf(v)); });
}

// The directory part of a path: everything before the last '/' or '\', "." for a bare name.
QString directoryPart(const QString& path);

// Elevation palettes: a name that is no existing absolute file and whose directory part is
// shorter than 3 characters is looked up in the palette directory.
QString completeElevationPalette(const QString& stored, const QString& paletteDir);
// Class palettes: as elevation palettes, but the palette directory's "classcolors.cls" is
// preferred when it exists.
QString completeClassesPalette(const QString& stored, const QString& paletteDir);

} // namespace SettingsValueCodec

namespace SettingsValueCodec {
// A value cut toward zero to a whole number; values beyond the 32-bit range stop at its ends.
qint32 wholeNumber(double v);
} // namespace SettingsValueCodec
