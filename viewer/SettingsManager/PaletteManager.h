#pragma once
// The three palettes of the display-options dock (classes, elevation, intensity), each
// with a backup of its last read or saved state: reads a colour-scheme file into the
// palette of the kind being worked on and takes the palette editor's apply, save and
// cancel results. GUI thread only; the dock owns it.
#include "Common/BaseClass.h"

#include <QObject>
#include <QString>

enum PaletteType { ptClassification = 0, ptElevation = 1, ptIntensity = 2 };

class cPaletteManager : public QObject {
    Q_OBJECT
public:
    explicit cPaletteManager(QObject* parent = nullptr);

    QString GetIntensityPaletteName() const { return l_IntensityPaletteName; }
    QString GetElevationPaletteName() const { return l_ElevationPaletteName; }
    QString GetClassesPaletteName() const { return l_ClassesPaletteName; }

    // A copy of the working palette of that kind; any other value gives the class palette.
    colorEntries getPaletteColors(PaletteType type) const;
    PaletteType getCurrentPaletteType() const { return l_CurrentPaletteType; }

public slots:
    void SetPaletteName(QString a_Name, PaletteType a_PaletteType);
    void SetIntensityPaletteName(QString name) { l_IntensityPaletteName = name; }
    void SetElevationPaletteName(QString name) { l_ElevationPaletteName = name; }
    void SetClassesPaletteName(QString name) { l_ClassesPaletteName = name; }

    // Reads the current file into the working palette and the backup of the current kind.
    // A file that cannot be opened gives (and stores) an empty palette.
    colorEntries ReadColorPalette();

    void SetPaletteValues(colorEntries entries);
    void SetPaletteValues_Apply(colorEntries entries);
    void SetPaletteValues_Save(colorEntries entries);
    // Puts the backup back when it holds an entry; the argument is not used.
    void SetPaletteValues_Cancel(colorEntries entries);

private:
    colorEntries& working(PaletteType type);
    colorEntries& backup(PaletteType type);

    QObject* l_Parent = nullptr;
    QString l_CurrentPaletteName;
    QString l_IntensityPaletteName;
    QString l_ElevationPaletteName;
    QString l_ClassesPaletteName;
    colorEntries l_IntensityPalette;
    colorEntries l_ElevationPalette;
    colorEntries l_ClassesPalette;
    PaletteType l_CurrentPaletteType = ptClassification;
    colorEntries l_IntensityPalette_bkp;
    colorEntries l_ElevationPalette_bkp;
    colorEntries l_ClassesPalette_bkp;
};

Q_DECLARE_METATYPE(PaletteType)
