#include "Settings/WmsSourceDef.h"

#include "Common/SettingsTable.h"

#include <QSettings>
#include <QStringList>

#include <algorithm>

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
    qs.setValue("SRS_XMin", srs.minx);
    qs.setValue("SRS_YMin", srs.miny);
    qs.setValue("SRS_XMax", srs.maxx);
    qs.setValue("SRS_YMax", srs.maxy);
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
        qs.setValue("CRS_minx", l.srs.minx);
        qs.setValue("CRS_miny", l.srs.miny);
        qs.setValue("CRS_maxx", l.srs.maxx);
        qs.setValue("CRS_maxy", l.srs.maxy);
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
    srs.minx = qs.value("SRS_XMin").toDouble();
    srs.miny = qs.value("SRS_YMin").toDouble();
    srs.maxx = qs.value("SRS_XMax").toDouble();
    srs.maxy = qs.value("SRS_YMax").toDouble();
    reverseXY = qs.value("reverseXY").toBool();
    maxWidth = std::max(0, qs.value("MaxWidth").toInt());
    maxHeight = std::max(0, qs.value("MaxHeight").toInt());
    const int n = SettingsIO::beginReadArray(qs, "Layers");
    for (int i = 0; i < n; ++i) {
        qs.setArrayIndex(i);
        wmslayer l;
        l.name = qs.value("Layer").toString();
        l.title = qs.value("Title").toString();
        l.srs.name = qs.value("CRS").toString();
        l.srs.minx = qs.value("CRS_minx").toDouble();
        l.srs.miny = qs.value("CRS_miny").toDouble();
        l.srs.maxx = qs.value("CRS_maxx").toDouble();
        l.srs.maxy = qs.value("CRS_maxy").toDouble();
        l.set = qs.value("Selected").toBool();
        layers.append(l);
    }
    qs.endArray();
}
