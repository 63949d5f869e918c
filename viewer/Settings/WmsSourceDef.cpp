#include "Settings/WmsSourceDef.h"

#include "Common/SettingsTable.h"

#include <QSettings>
#include <QStringList>

#include <algorithm>
#include <array>
#include <climits>
#include <optional>

namespace {

// An extent only where its four values are numbers; else it stays as cleared (no extent
// known), never a box from a 0 put for a part that is no number.
void readExtent(QSettings& qs, const std::array<const char*, 4>& keys, SrsInfo& srs)
{
    std::array<std::optional<double>, 4> v;
    for (size_t i = 0; i < keys.size(); ++i)
        v[i] = SettingsIO::realNumber(qs, keys[i]);
    if (!v[0] || !v[1] || !v[2] || !v[3])
        return;
    srs.minx = *v[0];
    srs.miny = *v[1];
    srs.maxx = *v[2];
    srs.maxy = *v[3];
    srs.extentKnown = true;
}

// The extent's four keys, only where one is known.
void writeExtent(QSettings& qs, const std::array<const char*, 4>& keys, const SrsInfo& srs)
{
    if (!srs.extentKnown)
        return;
    const double v[] = {srs.minx, srs.miny, srs.maxx, srs.maxy};
    for (size_t i = 0; i < keys.size(); ++i)
        qs.setValue(keys[i], v[i]);
}

} // namespace

void wmssourcedef::Clear()
{
    name.clear();
    url.clear();
    version.clear();
    srs.Clear();
    layers.clear();
    maxWidth = 0;
    maxHeight = 0;
}

QString wmssourcedef::GetNames() const
{
    QStringList out;
    for (const wmslayer& l : layers)
        if (l.set)
            out << l.name;
    return out.join(',');
}

QString wmssourcedef::GetTitles() const
{
    QStringList out;
    for (const wmslayer& l : layers)
        if (l.set)
            out << l.title;
    return out.join(',');
}

int wmssourcedef::getEPSGCode() const
{
    const QString code = srs.name.mid(srs.name.lastIndexOf(':') + 1);
    bool ok = false;
    const int v = code.toInt(&ok, 10);
    return ok ? v : 0;
}

bool wmssourcedef::operator==(const wmssourcedef& o) const
{
    return name == o.name && url == o.url && version == o.version && srs == o.srs
        && reverseXY == o.reverseXY && maxWidth == o.maxWidth && maxHeight == o.maxHeight;
}

void wmssourcedef::Write(QSettings& qs) const
{
    qs.setValue("Name", name);
    qs.setValue("Url", url);
    qs.setValue("Version", version);
    qs.setValue("SRS_Name", srs.name);
    writeExtent(qs, {"SRS_XMin", "SRS_YMin", "SRS_XMax", "SRS_YMax"}, srs);
    qs.setValue("reverseXY", reverseXY);
    // Only a server that names a limit adds the keys, so other definitions read as before.
    if (maxWidth > 0)
        qs.setValue("MaxWidth", maxWidth);
    if (maxHeight > 0)
        qs.setValue("MaxHeight", maxHeight);
    qs.beginWriteArray("Layers", int(layers.size()));
    for (int i = 0; i < layers.size(); ++i) {
        const wmslayer& l = layers[i];
        qs.setArrayIndex(i);
        qs.setValue("Layer", l.name);
        qs.setValue("Title", l.title);
        qs.setValue("CRS", l.srs.name);
        writeExtent(qs, {"CRS_minx", "CRS_miny", "CRS_maxx", "CRS_maxy"}, l.srs);
        qs.setValue("Selected", l.set ? 1 : 0);
    }
    qs.endArray();
}

void wmssourcedef::Read(QSettings& qs)
{
    Clear();
    name = qs.value("Name").toString();
    url = qs.value("Url").toString();
    version = qs.value("Version").toString();
    srs.name = qs.value("SRS_Name").toString();
    // Numbers by the settings' one reader: one that is no number is noted for the file's
    // reader to say and leaves the value as a new definition has it.
    readExtent(qs, {"SRS_XMin", "SRS_YMin", "SRS_XMax", "SRS_YMax"}, srs);
    reverseXY = qs.value("reverseXY").toBool();
    maxWidth = int(SettingsIO::wholeNumber(qs, "MaxWidth", 0, INT_MAX).value_or(0));
    maxHeight = int(SettingsIO::wholeNumber(qs, "MaxHeight", 0, INT_MAX).value_or(0));
    const int n = SettingsIO::beginReadArray(qs, "Layers");
    for (int i = 0; i < n; ++i) {
        qs.setArrayIndex(i);
        wmslayer l;
        l.name = qs.value("Layer").toString();
        l.title = qs.value("Title").toString();
        l.srs.name = qs.value("CRS").toString();
        readExtent(qs, {"CRS_minx", "CRS_miny", "CRS_maxx", "CRS_maxy"}, l.srs);
        l.set = qs.value("Selected").toBool();
        layers.append(l);
    }
    qs.endArray();
}
