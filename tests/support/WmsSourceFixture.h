#pragma once
// A WMS source definition as the WMS dialog makes one: `name` on `url`, one layer "ortho"
// selected, in EPSG:2180.
#include "Settings/WmsSourceDef.h"

inline wmssourcedef wmsSourceAt(const QString& name, const QString& url,
                                const QString& version = QStringLiteral("1.3.0"))
{
    wmssourcedef def;
    def.name = name;
    def.url = url;
    def.version = version;
    def.srs.name = QStringLiteral("EPSG:2180");
    wmslayer layer;
    layer.name = QStringLiteral("ortho");
    layer.title = layer.name;
    layer.set = true;
    def.layers = {layer};
    return def;
}
