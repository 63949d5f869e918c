/*
 * Saves and restores the sheet's page, item and grid records, key by key, in the settings group
 * that is current when they are called. The three readers treat missing keys differently. The page
 * falls back to a new record's values, the items keep what they held when their marker key is
 * absent, and the grid takes whatever Qt converts a missing value to. Each reader looks up the
 * same key strings its writer stores, so a key renamed on one side only is no longer found.
 */
#include "Documents/DocumentSettings.h"

#include "Common/SettingsTable.h"

#include <QSettings>

#include <optional>
#include <utility>

// Gives each id from 0 to kDocumentViewIdCount - 1 a matrix object of its own, so a lookup with
// such an id finds an object and not a null pointer.
PageSettings::PageSettings()
{
    // No view has an origin until the sheet is placed there (or a project gives one): a
    // sheet never shown is saved without one.
    for (int id = 0; id < kDocumentViewIdCount; ++id)
        localMatrixToView.insert(id, QSharedPointer<CMatrix3d>::create());
}

// Only the origin of the current viewId is saved; the origins of other views and the page matrices
// live in memory alone.
void PageSettings::writeToSettings(QSettings& qs)
{
    qs.setValue("enabled", enabled);
    qs.setValue("viewId", viewId);
    qs.setValue("horizontalSizeInMM", horizontalSizeInMM);
    qs.setValue("verticalSizeInMM", verticalSizeInMM);
    qs.setValue("scale", scale);
    qs.setValue("pointSizeInMM", pointSizeInMM);
    qs.setValue("backgroundColor", backgroundColor);
    // value() returns a null pointer for a view without an origin and, unlike operator[], adds no
    // entry to the map.
    const QSharedPointer<CVector3d> origin = originToView.value(viewId);
    if (origin) {
        qs.setValue("origin_x", origin->m_X);
        qs.setValue("origin_y", origin->m_Y);
        qs.setValue("origin_z", origin->m_Z);
    }
}

void PageSettings::readFromSettings(QSettings& qs)
{
    // What the group does not hold (or holds as no number, or as no size) is as a new sheet
    // has it: a project of a sheet never shown gets no page of 0 mm at a scale of 0, nor an
    // origin at 0. The origins of other views and the matrices stay.
    const PageSettings fresh;
    // Resetting first lets the reads below use the field itself as the fallback, so a value from
    // the previously loaded project cannot survive a missing key.
    enabled = fresh.enabled;
    viewId = fresh.viewId;
    horizontalSizeInMM = fresh.horizontalSizeInMM;
    verticalSizeInMM = fresh.verticalSizeInMM;
    scale = fresh.scale;
    pointSizeInMM = fresh.pointSizeInMM;
    backgroundColor = fresh.backgroundColor;
    enabled = qs.value("enabled", enabled).toBool();
    // Without a usable number the id stays at the default 0. It must be settled before the origin
    // is read, because the origin is stored under it.
    viewId = int(SettingsIO::wholeNumber(qs, "viewId", 0, kDocumentViewIdCount - 1).value_or(viewId));
    const std::pair<const char*, double*> sizes[] = {{"horizontalSizeInMM", &horizontalSizeInMM},
                                                     {"verticalSizeInMM", &verticalSizeInMM},
                                                     {"scale", &scale},
                                                     {"pointSizeInMM", &pointSizeInMM}};
    // The test for greater than zero also rejects NaN. A stored scale of 0.25 replaces the default
    // 0.5, while a stored 0 or -1 leaves 0.5 in place.
    for (const auto& [key, value] : sizes)
        if (const std::optional<double> v = SettingsIO::realNumber(qs, key); v && *v > 0)
            *value = *v;
    // A missing key would convert to an invalid QColor, so the default white is kept instead.
    if (qs.contains("backgroundColor"))
        backgroundColor = qs.value("backgroundColor").value<QColor>();
    if (!qs.contains("origin_x"))
        return;
    const std::optional<double> x = SettingsIO::realNumber(qs, "origin_x");
    const std::optional<double> y = SettingsIO::realNumber(qs, "origin_y");
    const std::optional<double> z = SettingsIO::realNumber(qs, "origin_z");
    // All three coordinates are needed, otherwise the view keeps the origin it had. A new vector
    // is put in the map instead of changing the old one, because copies of this record share the
    // old one and must not move with it.
    if (x && y && z)
        originToView[viewId] = QSharedPointer<CVector3d>::create(*x, *y, *z);
}

ItemsSettings::ItemsSettings()
{
    // Member initialisers run before this body, so pointFontSize already holds 8 here and the font
    // starts out agreeing with it.
    textFont.setPointSize(pointFontSize);
}

// enabled and pageScale are not stored, so reading a project leaves both as they were.
void ItemsSettings::writeToSettings(QSettings& qs)
{
    qs.setValue("decimalPlaces", decimalPlaces);
    qs.setValue("highlightColor", highlightColor);
    qs.setValue("lineWidth", lineWidth);
    qs.setValue("lineColor", lineColor);
    qs.setValue("textFont", textFont);
    qs.setValue("fontSize", fontSize);
    qs.setValue("pointFontSize", pointFontSize);
    qs.setValue("textColor", textColor);
    qs.setValue("textBackgroundColor", textBackgroundColor);
    qs.setValue("textMask", textMask);
}

void ItemsSettings::readFromSettings(QSettings& qs)
{
    // This key marks a group that has been written. Past this check the values are read without
    // defaults, except pointFontSize.
    if (!qs.contains("decimalPlaces"))
        return;
    decimalPlaces = qs.value("decimalPlaces").toInt();
    highlightColor = qs.value("highlightColor").value<QColor>();
    lineWidth = qs.value("lineWidth").toDouble();
    lineColor = qs.value("lineColor").value<QColor>();
    textFont = qs.value("textFont").value<QFont>();
    fontSize = qs.value("fontSize").toFloat();
    pointFontSize = qs.contains("pointFontSize") ? qs.value("pointFontSize").toInt() : 8;
    // Qt accepts only point sizes above zero, so for others the stored font keeps its own size.
    // This has to follow the reading of textFont, which would overwrite the size.
    if (pointFontSize > 0)
        textFont.setPointSize(pointFontSize);
    textColor = qs.value("textColor").value<QColor>();
    textBackgroundColor = qs.value("textBackgroundColor").value<QColor>();
    textMask = qs.value("textMask").toBool();
}

void GridSettings::writeToSettings(QSettings& qs)
{
    qs.setValue("enabled", enabled);
    qs.setValue("decimalPlacesHorizntal", decimalPlacesHorizntal);
    qs.setValue("decimalPlacesVertical", decimalPlacesVertical);
    qs.setValue("intervalVertical", intervalVertical);
    qs.setValue("intervalHorizontal", intervalHorizontal);
    qs.setValue("marginLeft", marginLeft);
    qs.setValue("marginRight", marginRight);
    qs.setValue("marginUp", marginUp);
    qs.setValue("marginDown", marginDown);
    qs.setValue("lineWidth", lineWidth);
    qs.setValue("lineWidthSize", lineWidthSize);
    qs.setValue("lineHeightSize", lineHeightSize);
    qs.setValue("lineColor", lineColor);
    qs.setValue("textFont", textFont);
    qs.setValue("fontSize", fontSize);
    qs.setValue("textColor", textColor);
    qs.setValue("textBackgroundColor", textBackgroundColor);
    // Stored as the enum's number: 0 for RelativeCoords, 1 for ExternalCoords.
    qs.setValue("gridType", int(verticalGridType));
}

// No key has a fallback: on an empty group the switches and numbers become false and 0, and the
// colours become invalid. Line spacings of 0 then mean that no grid lines are drawn.
void GridSettings::readFromSettings(QSettings& qs)
{
    enabled = qs.value("enabled").toBool();
    decimalPlacesHorizntal = qs.value("decimalPlacesHorizntal").toInt();
    decimalPlacesVertical = qs.value("decimalPlacesVertical").toInt();
    intervalVertical = qs.value("intervalVertical").toInt();
    intervalHorizontal = qs.value("intervalHorizontal").toInt();
    marginLeft = qs.value("marginLeft").toDouble();
    marginRight = qs.value("marginRight").toDouble();
    marginUp = qs.value("marginUp").toDouble();
    marginDown = qs.value("marginDown").toDouble();
    lineWidth = qs.value("lineWidth").toInt();
    lineWidthSize = qs.value("lineWidthSize").toDouble();
    lineHeightSize = qs.value("lineHeightSize").toDouble();
    lineColor = qs.value("lineColor").value<QColor>();
    textFont = qs.value("textFont").value<QFont>();
    fontSize = qs.value("fontSize").toFloat();
    textColor = qs.value("textColor").value<QColor>();
    textBackgroundColor = qs.value("textBackgroundColor").value<QColor>();
    // Only 1 selects ExternalCoords. A missing key or another number, such as 7, gives
    // RelativeCoords, so the field never holds a value outside the enum.
    verticalGridType = qs.value("gridType").toInt() == int(ExternalCoords) ? ExternalCoords : RelativeCoords;
}
