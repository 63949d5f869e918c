// The dock's palettes: the scheme files shown, read and chosen, and the palette editor.
#include "DisplayOptions/Dialogs/DisplayOptions.h"

#include "Common/INotifier.h"
#include "DisplayOptions/Dialogs/IDisplayDialogs.h"
#include "DisplayOptions/Dialogs/PaletteEditor.h"
#include "Settings/ViewerState.h"
#include "SettingsManager/ColorSchemeFile.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>

// Needs the form's widgets and the palette editor to exist, and must run once: a repeated connect
// adds a second connection, and one click would then open the file dialog twice.
void DisplayOptions::connectPalettes()
{
    connect(ui.pButtonElevationSchemeLoad, &QPushButton::clicked, this, &DisplayOptions::getElevationSchemeLoad_forUpdate);
    connect(ui.pButtonClassesSchemeLoad, &QPushButton::clicked, this, &DisplayOptions::getClassesSchemeLoad_forUpdate);
    connect(ui.pButtonElevationColorEdit, &QPushButton::clicked, this, &DisplayOptions::openElevationPaletteDialog);
    connect(ui.pButtonClassesColorEdit, &QPushButton::clicked, this, &DisplayOptions::openClassificationPaletteDialog);
    // The manager takes the editor's palette before the dock publishes it.
    connect(m_PaletteEditor, &paletteeditor::publishUpdatedColors_Apply, &m_PaletteManager,
            &cPaletteManager::SetPaletteValues_Apply);
    // Qt runs the slots of a signal in the order they were connected, so this line has to stay
    // below the manager's. Swapped, the dock would send out the colours from before the edit. The
    // Save and Cancel pairs below depend on the same order.
    connect(m_PaletteEditor, &paletteeditor::publishUpdatedColors_Apply, this, &DisplayOptions::publishUpdatePaletteSignal);
    connect(m_PaletteEditor, &paletteeditor::publishUpdatedColors_Save, &m_PaletteManager,
            &cPaletteManager::SetPaletteValues_Save);
    connect(m_PaletteEditor, &paletteeditor::publishUpdatedColors_Save, this, &DisplayOptions::publishUpdatePaletteSignal);
    connect(m_PaletteEditor, &paletteeditor::publishUpdatedColors_Cancel, &m_PaletteManager,
            &cPaletteManager::SetPaletteValues_Cancel);
    connect(m_PaletteEditor, &paletteeditor::publishUpdatedColors_Cancel, this,
            &DisplayOptions::publishUpdatePaletteSignal);
    connect(m_PaletteEditor, &paletteeditor::publishNewPaletteFile, this, &DisplayOptions::updatePaletteFileName);
}

// Reads the file just to count its entries and leaves the palette manager untouched, so callers
// can test a file before they change anything. On failure the user has already been told in the
// status line, and the caller simply returns.
bool DisplayOptions::schemeHasEntries(const QString& fileName)
{
    if (ColorSchemeFile::read(fileName).entries.size() > 0)
        return true;
    // An empty palette would leave the views without colours: the one in use stays.
    m_notifier.showStatus(tr("Unable to load colors from %1: the palette in use is kept").arg(fileName), mlWarning);
    return false;
}

// Returns false with the manager unchanged, and the caller must then publish nothing. An empty
// name or a folder is passed over silently; a file without entries brings the warning from
// schemeHasEntries.
bool DisplayOptions::readPalette(const QString& fileName, PaletteType type)
{
    // A set without a scheme names the palette folder itself: nothing to read.
    if (fileName.isEmpty() || QFileInfo(fileName).isDir() || !schemeHasEntries(fileName))
        return false;
    switch (type) {
    case ptElevation: m_PaletteManager.SetElevationPaletteName(fileName); break;
    case ptIntensity: m_PaletteManager.SetIntensityPaletteName(fileName); break;
    default: m_PaletteManager.SetClassesPaletteName(fileName); break;
    }
    // ReadColorPalette takes no argument, so the file name and type have to be handed over before
    // it is called.
    m_PaletteManager.SetPaletteName(fileName, type);
    m_PaletteManager.ReadColorPalette();
    return true;
}

// Fetches the colours from the manager by type and emits the signal for that type, so it has to
// follow a successful read or an edit. Types other than elevation and intensity go out as the
// classes palette.
void DisplayOptions::publishPalette(PaletteType type)
{
    const colorEntries palette = m_PaletteManager.getPaletteColors(type);
    switch (type) {
    case ptElevation: emit publishElevationPalette_Update(palette); break;
    case ptIntensity:
        emit publishIntensityPalette_Update(palette);
        // The two end colours are the dock's own members, not part of the palette, and are sent
        // along with it.
        emit publishIntensityMinMax_Update(minIntensColor, maxIntensColor);
        break;
    default: emit publishClassesPalette_Update(palette); break;
    }
}

// Loads a file that is already known, without a dialog. Unlike the loaders behind the buttons it
// changes neither the scheme line nor the remembered folder. The two reloads below work the same
// way.
void DisplayOptions::reloadElevationPalette(QString fileName)
{
    if (readPalette(fileName, ptElevation))
        publishPalette(ptElevation);
}

void DisplayOptions::reloadIntensityPalette(QString fileName)
{
    if (readPalette(fileName, ptIntensity))
        publishPalette(ptIntensity);
}

void DisplayOptions::reloadClassificationPalette(QString fileName)
{
    if (readPalette(fileName, ptClassification))
        publishPalette(ptClassification);
}

// The editor's signals reach this slot without saying which palette was edited, so the type is
// asked from the manager.
void DisplayOptions::publishUpdatePaletteSignal()
{
    publishPalette(m_PaletteManager.getCurrentPaletteType());
}

void DisplayOptions::getElevationSchemeLoad_forUpdate()
{
    const QString file =
        m_dialogs.openFile(this, tr("Open Elevation Palette File"), lastSchemeDirectory, tr("Palette files (*.cls)"));
    // A cancelled dialog returns an empty name. Testing the entries here, before readPalette does
    // it again, keeps the scheme line and the folder as they were when the file is unusable.
    if (file.isEmpty() || !schemeHasEntries(file))
        return;
    // Keeps the folder with symbolic links resolved, so /data/schemes/a.cls leaves /data/schemes
    // if no link is involved. The three loaders share it, and the next dialog starts there.
    lastSchemeDirectory = QFileInfo(file).canonicalPath();
    ui.lEditElevationColorScheme->setText(file);
    if (readPalette(file, ptElevation))
        publishPalette(ptElevation);
}

void DisplayOptions::getClassesSchemeLoad_forUpdate()
{
    const QString file = m_dialogs.openFile(this, tr("Open Classification Palette File"), lastSchemeDirectory,
                                            tr("Palette files (*.cls)"));
    if (file.isEmpty() || !schemeHasEntries(file))
        return;
    // It replaces the class table: edits of it no file keeps go only when the user says so.
    if (!appstate.project.mayDiscard(DiscardingAction::LoadClassTable, file))
        return;
    lastSchemeDirectory = QFileInfo(file).canonicalPath();
    ui.lEditClassesColorScheme->setText(file);
    if (readPalette(file, ptClassification))
        publishPalette(ptClassification);
    // Of the three loaders, this one alone also records its file in the configuration.
    appstate.config.colorSchemeFile = file;
}

// The intensity page has no scheme line, so apart from the palette just the folder is updated.
void DisplayOptions::getIntensitySchemeLoad_forUpdate()
{
    const QString file =
        m_dialogs.openFile(this, tr("Open Intensity Palette File"), lastSchemeDirectory, tr("Palette files (*.cls)"));
    if (file.isEmpty() || !schemeHasEntries(file))
        return;
    lastSchemeDirectory = QFileInfo(file).canonicalPath();
    if (readPalette(file, ptIntensity))
        publishPalette(ptIntensity);
}

void DisplayOptions::openElevationPaletteDialog()
{
    openPaletteDialog(QStringLiteral("Elevation"));
}

void DisplayOptions::openClassificationPaletteDialog()
{
    openPaletteDialog(QStringLiteral("Classification"));
}

void DisplayOptions::openIntensityPaletteDialog()
{
    openPaletteDialog(QStringLiteral("Intensity"));
}

// `group` is an untranslated key that must match exactly; another text shows the editor without
// setting a title or colours and returns before the unset `type` could be used. The editor is
// shown without waiting, and its results come back through the signals bound in connectPalettes.
void DisplayOptions::openPaletteDialog(QString group)
{
    m_PaletteEditor->showToDisplaySettings();
    PaletteType type;
    QString name;
    QString title;
    if (group == QLatin1String("Elevation")) {
        type = ptElevation;
        name = m_PaletteManager.GetElevationPaletteName();
        title = tr("Edit Elevation Palette");
    } else if (group == QLatin1String("Intensity")) {
        type = ptIntensity;
        name = m_PaletteManager.GetIntensityPaletteName();
        title = tr("Edit Intensity Palette");
    } else if (group == QLatin1String("Classification")) {
        type = ptClassification;
        name = m_PaletteManager.GetClassesPaletteName();
        title = tr("Edit Classification Palette");
    } else {
        m_PaletteEditor->show();
        return;
    }
    // The manager is given name and type before the editor is shown, so it has them by the time
    // the user can apply, save or cancel.
    m_PaletteManager.SetPaletteName(name, type);
    m_PaletteEditor->setWindowTitle(title);
    m_PaletteEditor->setColors(m_PaletteManager.getPaletteColors(type));
    m_PaletteEditor->show();
    // An editor that is already open behind another window is not brought forward by show() alone.
    m_PaletteEditor->raise();
    m_PaletteEditor->activateWindow();
}

// Changes the displayed name and reads no file. The text matters beyond display, because saving an
// elevation or classes set stores what the line holds.
void DisplayOptions::updatePaletteFileName(QString fileName)
{
    switch (m_PaletteManager.getCurrentPaletteType()) {
    case ptElevation: ui.lEditElevationColorScheme->setText(fileName); break;
    case ptClassification: ui.lEditClassesColorScheme->setText(fileName); break;
    default: break; // an intensity palette has no scheme line
    }
}
