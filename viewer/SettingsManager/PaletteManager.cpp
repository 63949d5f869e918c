#include "SettingsManager/PaletteManager.h"

#include "SettingsManager/ColorSchemeFile.h"

#include <QDebug>

cPaletteManager::cPaletteManager(QObject* parent) : QObject(parent), l_Parent(parent) {}

colorEntries& cPaletteManager::working(PaletteType type)
{
    switch (type) {
    case ptElevation: return l_ElevationPalette;
    case ptIntensity: return l_IntensityPalette;
    default: return l_ClassesPalette;
    }
}

colorEntries& cPaletteManager::backup(PaletteType type)
{
    switch (type) {
    case ptElevation: return l_ElevationPalette_bkp;
    case ptIntensity: return l_IntensityPalette_bkp;
    default: return l_ClassesPalette_bkp;
    }
}

colorEntries cPaletteManager::getPaletteColors(PaletteType type) const
{
    switch (type) {
    case ptElevation: return l_ElevationPalette;
    case ptIntensity: return l_IntensityPalette;
    default: return l_ClassesPalette;
    }
}

void cPaletteManager::SetPaletteName(QString a_Name, PaletteType a_PaletteType)
{
    l_CurrentPaletteName = a_Name;
    l_CurrentPaletteType = a_PaletteType;
}

colorEntries cPaletteManager::ReadColorPalette()
{
    const colorEntries entries = ColorSchemeFile::read(l_CurrentPaletteName).entries;
    working(l_CurrentPaletteType) = entries;
    backup(l_CurrentPaletteType) = entries;
    return entries;
}

void cPaletteManager::SetPaletteValues(colorEntries entries)
{
    qDebug() << "Paletowy set";
    working(l_CurrentPaletteType) = entries;
}

void cPaletteManager::SetPaletteValues_Apply(colorEntries entries)
{
    qDebug() << "Paletowy eplaj";
    working(l_CurrentPaletteType) = entries;
}

void cPaletteManager::SetPaletteValues_Save(colorEntries entries)
{
    qDebug() << "Paletowy save";
    working(l_CurrentPaletteType) = entries;
    backup(l_CurrentPaletteType) = entries;
}

void cPaletteManager::SetPaletteValues_Cancel(colorEntries)
{
    qDebug() << "Paletowy cancel";
    if (backup(l_CurrentPaletteType).size() > 0)
        working(l_CurrentPaletteType) = backup(l_CurrentPaletteType);
}
