#pragma once
// The WMS history as the source dialog keeps it in the user's settings: the array
// "WMSHistory" of source definitions, each with every layer of its server (about 290 bytes a
// layer), here one server of `layers` layers with Polish titles and real extents.
#include <QSettings>
#include <QString>

namespace vxtest {

inline QString wmsHistoryLayerName(int i)
{
    return QString("ortofoto:arkusz_%1_2023_rgb_25cm").arg(i, 6, 10, QChar('0'));
}

inline void writeWmsHistory(QSettings& settings, int layers)
{
    settings.beginWriteArray("WMSHistory", 1);
    settings.setArrayIndex(0);
    settings.setValue("Name", QString::fromUtf8("Ortofotomapa – województwo"));
    settings.setValue("Version", "1.3.0");
    settings.setValue("SRS_Name", "EPSG:2180");
    settings.beginWriteArray("Layers", layers);
    for (int i = 0; i < layers; ++i) {
        settings.setArrayIndex(i);
        settings.setValue("Layer", wmsHistoryLayerName(i));
        settings.setValue("Title", QString::fromUtf8("Arkusz %1 – ortofotomapa RGB 25 cm").arg(i));
        settings.setValue("CRS_minx", 171677.555 + i);
        settings.setValue("CRS_miny", 133223.0125 + i);
        settings.setValue("CRS_maxx", 861895.75 + i);
        settings.setValue("CRS_maxy", 775019.8125 + i);
        settings.setValue("Selected", i % 7 == 0);
    }
    settings.endArray();
    settings.endArray();
}

// The number of layers of the history's first server, and the name of its last.
inline int wmsHistoryLayers(QSettings& settings, QString* lastName = nullptr)
{
    if (settings.beginReadArray("WMSHistory") < 1) {
        settings.endArray();
        return 0;
    }
    settings.setArrayIndex(0);
    const int layers = settings.beginReadArray("Layers");
    if (lastName && layers > 0) {
        settings.setArrayIndex(layers - 1);
        *lastName = settings.value("Layer").toString();
    }
    settings.endArray();
    settings.endArray();
    return layers;
}

} // namespace vxtest
