// The settings and information actions: the settings dialog with its follow-up questions,
// the coordinate-system chooser, the point-cloud options, the density map, the hot keys,
// the help file, the graphics report and two slots nothing connects (language, style).
#include "Main/MainWindow.h"

#include "Common/LocalPath.h"
#include "Main/IMainWindowDialogs.h"
#include "Main/IWindowParts.h"
#include "Main/MainWindowForm.h"

#include "Common/Logging.h"
#include "Renderer/Renderer.h"
#include "Settings/ViewerState.h"
#include "Shortcuts/ShortcutMainMenu.h"
#include "Tools/CoordSysDialog/CoordSysDialog.h"
#include "Views/Window/ViewWindow.h"
#include "Widgets/GraphicsInfoDialog.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QStyleFactory>
#include <QTranslator>
#include <QUrl>

// Nothing is stored until the dialog is accepted. After that the order matters: the settings are
// applied first, and each later step reads the new values from appstate.
void MainWindow::on_action_Settings_triggered()
{
    ISettingsDialogFactory& factory = *parts().settingsDialogs;
    // The unique_ptr deletes the dialog when the method ends, although the window is its parent; a
    // QObject leaves its parent's list when it dies, so it is not deleted twice.
    std::unique_ptr<QDialog> dialog = factory.createSettingsDialog(this);
    if (!dialog || dialogs().exec(*dialog) != QDialog::Accepted)
        return;

    // The angle has to be read before applySettings, as the old and the new value are compared
    // afterwards. With 45 before and 60 after, the signal goes out; with 45 both times it does
    // not.
    const int cameraAngle = appstate.cameraAngle;
    factory.applySettings(*dialog);
    if (appstate.cameraAngle != cameraAngle)
        emit cameraAngleChanged();
    // This runs after every accepted dialog, even when the directory is the same as before.
    appstate.WMSsources.ChangeCacheDir(appstate.wms_cache_dir);

    // Without a default system the active one stays as it is and no redraw is asked for here. With
    // one, the views are redrawn whatever the user answers, since the other settings may have
    // changed their look too.
    if (appstate.useDefaultCS) {
        CoordsysInfo& cs = appstate.coordInfo;
        // With no active system, the user is asked whether to take the default. Declining leaves
        // none active.
        if (!cs.isCSActive()) {
            if (dialogs().ask(this, MessageKind::Information, tr("Default coordinates system have been selected."),
                              tr("Do you want to set current coordinates system to newly selected default ?"), true))
                cs.SetActive(appstate.defaultEPSGCode);
            getRendererPtr()->requestFullRenderAllViews(false);
        } else {
            // The codes are compared first, so the question comes up only when they differ: with
            // 2180 active and 2180 as default, nobody is asked.
            if (cs.GetActiveEPSGCode() != appstate.defaultEPSGCode
                && dialogs().ask(this, MessageKind::Information,
                                 tr("Default Coordinates system differs from currently selected coordinates system."),
                                 tr("Do you want to change current coordinates system to newly selected default ?"),
                                 false))
                cs.SetActive(appstate.defaultEPSGCode);
            getRendererPtr()->requestFullRenderAllViews(false);
        }
    }
    // The log is switched at each acceptance, so a new file name takes effect even when logging
    // was on already.
    if (appstate.useLog)
        logOn(appstate.logFileName);
    else
        logOff();
    // The menu's check mark is passed on as it stands; the projection is set again, not flipped.
    viewWindow->perspectiveToggled(ui->actionView_perspective->isChecked());
}

void MainWindow::chooseCoordinateSystem()
{
    // An empty table would leave the chooser with nothing to offer, so it is reported as a
    // configuration error and no dialog is built.
    if (appstate.coordInfo.csTable.GetItemsNumber() == 0) {
        dialogs().tell(this, MessageKind::Critical, tr("Configuration error"),
                       tr("Error while reading Coordinate systems data."));
        return;
    }
    coordSysDialog dialog(appstate.coordInfo, this);
    dialog.filterCS();
    // The chosen code is read while the dialog still exists on the stack. Any result but Accepted
    // leaves the active system alone.
    if (dialogs().exec(dialog) == QDialog::Accepted)
        appstate.coordInfo.SetActive(dialog.selectedEPSG);
}

// The dialog is modeless. It is made at the first call and used again afterwards, so the window
// can be worked with while it is open and a second click makes no second copy.
void MainWindow::optionsCloudPoint()
{
    if (!pcoDialog)
        pcoDialog = parts().settingsDialogs->createPointCloudOptionsDialog(this);
    // The factory may give no dialog. The pointer then stays null and the next click tries again.
    if (!pcoDialog)
        return;
    pcoDialog->show();
    // show() does nothing for a dialog that is visible already, so activating it is what brings it
    // back to the user.
    pcoDialog->activateWindow();
}

// Only point clouds from files can be processed. Server downloads bring a notice but do not stop
// the action, while a lack of files does: with two downloads and no file the user sees both
// messages and no dialog.
void MainWindow::on_actionCreate_density_map_triggered()
{
    if (appstate.srvDownloads.count() > 0)
        dialogs().message(this, MessageKind::Information, tr("Information"),
                          tr("Point clouds downloaded from server will NOT be included\n in density map processing."));
    if (appstate.LASfiles.count() == 0) {
        dialogs().message(this, MessageKind::Information, tr("Information"),
                          tr("No point cloud from file is attached!\nCannot continue."));
        return;
    }
    IDensityDialogFactory& factory = *parts().densityDialogs;
    std::unique_ptr<QDialog> dialog = factory.createDensityDialog(this);
    if (!dialog)
        return;
    // Taken once the dialog has loaded its palette: Cancel keeps the palette as loaded.
    const DisplayConfig kept = appstate.config;
    // The whole configuration is put back, not single fields, so it does not matter which of them
    // the dialog wrote while it was open.
    if (dialogs().exec(*dialog) == QDialog::Accepted)
        factory.saveDensityConfig(*dialog);
    else
        appstate.config = kept; // whatever the dialog changed is undone
}

void MainWindow::on_actionHot_Keys_triggered()
{
    // The hot-keys dialog lives from the commands' set-up to the window's teardown.
    if (shortcutMainMenu)
        dialogs().exec(*shortcutMainMenu);
}

void MainWindow::helpIndex()
{
    const QString manual = appstate.getApplicationDirPath() + QStringLiteral("/VexalViewerHelpPL.pdf");
    // No manual is installed with this version: say so rather than ask the desktop for a
    // file that is not there.
    if (!LocalPath::exists(manual)) {
        statusInfo(tr("The manual is not installed: %1").arg(manual), mlWarning);
        return;
    }
    // fromLocalFile escapes spaces and special characters in the path, which a URL made from the
    // plain text would not do reliably.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(manual)))
        statusInfo(tr("No program opens the manual %1").arg(manual), mlWarning);
}

void MainWindow::on_actionShow_graphic_card_information_triggered()
{
    GraphicsInfoDialog dialog(this);
    dialogs().exec(dialog);
}

void MainWindow::on_actionElevation_triggered()
{
    dialogs().message(this, MessageKind::Information, tr("Information"), tr("Here will be elevation measure function"));
}

namespace {

// For "pl_PL" the name looked up beside the program is VexalViewer_pl_PL; Qt adds the .qm suffix
// and also tries shorter forms such as VexalViewer_pl. The result is false when none of them
// loads.
bool getTranslator(QTranslator& translator, const QString& locale)
{
    return translator.load(QStringLiteral("%1_%2").arg(QStringLiteral("VexalViewer"), locale),
                           appstate.getApplicationDirPath());
}

} // namespace

void MainWindow::zmienJezyk(const QString& languageName)
{
    // Both translators live for this call only: what one installs is removed when it ends.
    QTranslator polish;
    QTranslator german;
    if (languageName == QLatin1String("English")) {
        if (getTranslator(polish, QStringLiteral("pl_PL")))
            QCoreApplication::removeTranslator(&polish);
        if (getTranslator(german, QStringLiteral("de_DE")))
            QCoreApplication::removeTranslator(&german);
    } else if (languageName == QLatin1String("Polski")) {
        if (getTranslator(polish, QStringLiteral("pl_PL")))
            QCoreApplication::installTranslator(&polish);
    } else if (languageName == QLatin1String("Deutsch")) {
        if (getTranslator(german, QStringLiteral("de_DE")))
            QCoreApplication::installTranslator(&german);
    }
}

void MainWindow::zmienPalete(const QString& styleName)
{
    // The application takes ownership of the style, so it is not deleted here. The factory matches
    // style names without regard to case.
    QApplication::setStyle(QStyleFactory::create(styleName));
}
