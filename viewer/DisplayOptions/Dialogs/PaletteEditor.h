#pragma once
// The palette editor: one palette in a table of names, colours ("r g b", double-click for
// a colour dialog) and values, written to colour-scheme files. Two modes:
// - density mode (at construction): edits appstate.config.densityColors in place, read
//   from the file it was made on; OK writes the palette back to that file;
// - display-options mode (showToDisplaySettings, for good): the display options dock's
//   modeless editor; every cell edit is applied at once (publishUpdatedColors_Apply), OK
//   confirms (…_Save), Cancel reverts (…_Cancel), and a palette written with "Save Color
//   Scheme" is announced by publishNewPaletteFile.
// Files are written whole through a temporary renamed over the target; a failed write is
// reported naming the file, and nothing is announced. GUI thread only.
#include "Common/BaseClass.h"

#include <QDialog>
#include <QString>

class IDisplayDialogs;
class QPushButton;
class QTableWidget;

class paletteeditor : public QDialog {
    Q_OBJECT
public:
    explicit paletteeditor(IDisplayDialogs& dialogs, QWidget* parent = nullptr, const QString& fn = QString());

    // Reads a scheme into appstate.config.densityColors, telling an empty palette and a
    // value that is no number (once for the file).
    void ColorSchemeFromFile(const QString& fn);
    // Writes the edited palette (display-options mode) or the density palette; false, after
    // telling the user, when the file cannot be written.
    bool ColorSchemeToFile(const QString& fn);
    void setDensityColors();
    void setColors(const colorEntries& entries);

    QTableWidget* table() const { return m_table; }
    const colorEntries& currentColors() const { return m_CurrentColorEntries; }
    bool isDisplayOptionsMode() const { return m_DisplayOptionsMode; }

public slots:
    void loadColorScheme();
    void saveColorScheme();
    void updateColorScheme();
    void closeWindow();
    void setDensitySchema();
    void cellDblClick(int r, int c);
    void saveColors();
    void showToDisplaySettings();

signals:
    void publishUpdatedColors_Apply(colorEntries entries);
    void publishUpdatedColors_Save(colorEntries entries);
    void publishUpdatedColors_Cancel(colorEntries entries);
    void publishNewPaletteFile(QString fileName);

private:
    void fillTable(const colorEntries& entries);
    // The palette the table shows; a colour cell of fewer than three numbers keeps the
    // colour of `previous` at that row.
    colorEntries tableColors(const colorEntries& previous) const;

    IDisplayDialogs& m_dialogs;
    QString filename;
    QTableWidget* m_table;
    QPushButton* m_loadButton;
    bool init = false;
    colorEntries m_CurrentColorEntries;
    bool m_DisplayOptionsMode = false;
    QMetaObject::Connection m_densityConnection;
    QMetaObject::Connection m_displayConnection;
};
