/*
 * Stores a model's colouring as six keys in one settings group and reads them back, replacing
 * unusable values one by one rather than rejecting the whole group. Both directions must use the
 * same keys, and each beginGroup needs its endGroup, or the caller's later keys land inside this
 * group.
 */
#include "RenderingEngine/ModelColorSource.h"

#include "Common/SettingsTable.h"

#include <QSettings>

#include <climits>

void ModelColorSource::writeToSettings(QSettings& qs)
{
    qs.beginGroup("ModelColorSource");
    qs.setValue("displayMode", int(displayMode));
    qs.setValue("hasStillColor", hasStillColor);
    qs.setValue("stillColor_r", int(stillColor.r));
    qs.setValue("stillColor_g", int(stillColor.g));
    qs.setValue("stillColor_b", int(stillColor.b));
    qs.setValue("stillColor_a", int(stillColor.a));
    qs.endGroup();
}

void ModelColorSource::readFromSettings(QSettings& qs)
{
    qs.beginGroup("ModelColorSource");
    const qint64 mode = SettingsIO::wholeNumber(qs, "displayMode", INT_MIN, INT_MAX).value_or(dmRGB);
    // The range is checked before the cast, so a number outside the known modes becomes dmRGB.
    displayMode = (mode >= dmRGB && mode <= dmDedicated) ? DisplayMode(mode) : dmRGB;
    hasStillColor = qs.value("hasStillColor", true).toBool();
    // Checked before narrowing to a byte: 300 reads as 0, where a bare cast would give 44.
    auto component = [&](const char* key) {
        bool ok = false;
        const int v = qs.value(key, 0).toInt(&ok);
        return std::uint8_t(ok && v >= 0 && v <= 255 ? v : 0);
    };
    stillColor = SRGBA(component("stillColor_r"), component("stillColor_g"), component("stillColor_b"),
                       component("stillColor_a"));
    qs.endGroup();
}
