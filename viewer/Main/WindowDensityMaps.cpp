/*
 * Connects the density jobs to the status line and the project panel, and builds the dialog that
 * starts them.
 */
#include "Main/WindowDensityMaps.h"

#include "Main/IMainWindowDialogs.h"

#include "DisplayOptions/Dialogs/IDisplayDialogs.h"
#include "DisplayOptions/Dialogs/PaletteEditor.h"
#include "Histograms/Dialogs/DensityDialog.h"
#include "ProjectManager/ProjectManagerWidget.h"

#include "Common/INotifier.h"

WindowDensityMaps::WindowDensityMaps(IMainWindowDialogs& dialogs, IDisplayDialogs& displayDialogs,
                                     INotifier& notifier, ProjectManagerWidget& panel)
    : m_dialogs(dialogs), m_displayDialogs(displayDialogs)
{
    // The notifier is captured by reference and must live as long as this object, whose
    // destruction ends the connection.
    connect(&m_jobs, &DensityJobs::status, this,
            [&notifier](const QString& text, MessageLevel level) { notifier.showStatus(text, level); });
    connect(&m_jobs, &DensityJobs::imageReady, &panel, &ProjectManagerWidget::addIMGfileSlot);
}

WindowDensityMaps::~WindowDensityMaps()
{
    // Runs before m_jobs and the connections are destroyed.
    m_jobs.stopAll();
}

// The palette editor made on a scheme file loads it into the computing palette.
std::unique_ptr<QDialog> WindowDensityMaps::createDensityDialog(QWidget* parent)
{
    // The dialog holds a reference to the jobs and callbacks that use this object, so it must be
    // destroyed first.
    return std::make_unique<DensityDialog>(
        m_jobs, [this](QDialog& dialog) { return m_dialogs.exec(dialog); },
        [this](QWidget* editorParent, const QString& file) -> std::unique_ptr<QDialog> {
            return std::make_unique<paletteeditor>(m_displayDialogs, editorParent, file);
        },
        parent);
}

void WindowDensityMaps::saveDensityConfig(QDialog& densityDialog)
{
    // A dialog of another class is ignored.
    if (auto* dialog = qobject_cast<DensityDialog*>(&densityDialog))
        dialog->saveConfig();
}
