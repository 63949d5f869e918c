/*
 * Runs modal dialogs for the project panel and turns each outcome into a plain value: a list, a
 * bool, an enum or an optional. Where the user can back out, that shows as an empty list, false,
 * No or nullopt, so callers never look at dialog codes. Most methods build their dialog on the
 * stack, fill it, block in exec() and read the result before it is destroyed. No state is kept
 * between calls.
 */
#include "ProjectManager/ProjectPanelDialogs.h"

#include "ProjectManager/Dialogs/CloudExportDialog.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "ProjectManager/RasterFileDialog.h"

#include "Histograms/Dialogs/PointCloudPropertiesDialog.h"
#include "Histograms/Dialogs/PropertiesDialogRaster.h"
#include "Markers/Dialogs/RenameMarkerDialog.h"
#include "PointsConversion/Dialogs/FileDialogWithPreview.h"
#include "PointsInternal/Dialogs/CacheManagerDialog.h"
#include "WMS/Dialogs/WMSSourceDialog.h"
#include "Widgets/PlainMessageBox.h"


// Blocks until the dialog closes. Cancelling gives an empty list, so a caller can loop over the
// result without a separate check.
QStringList ProjectPanelDialogs::getOpenFileNames(QWidget* parent, const QString& title, const QString& filter,
                                                  const QString& directory)
{
    FileDialogWithPreview dialog(parent);
    // ExistingFiles allows several files in one go and refuses names that do not exist.
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setWindowTitle(title);
    dialog.setNameFilter(filter);
    dialog.setDirectory(directory);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

// Takes the same course as getOpenFileNames, but through the raster dialog with its own preview.
QStringList ProjectPanelDialogs::getOpenRasterNames(QWidget* parent, const QString& title, const QString& filter,
                                                    const QString& directory)
{
    IMGFileDialogWithPreview dialog(parent);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setWindowTitle(title);
    dialog.setNameFilter(filter);
    dialog.setDirectory(directory);
    return dialog.exec() == QDialog::Accepted ? dialog.selectedFiles() : QStringList();
}

bool ProjectPanelDialogs::question(QWidget* parent, const QString& title, const QString& text)
{
    // Any result other than Yes counts as a refusal.
    return PlainMessageBox::run(parent, QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
}

// Tells the caller whether to go on after a file that failed. With no files left there is nothing
// to decide, so the box only informs and the answer is Yes however it was closed.
IProjectPanelDialogs::ReadErrorAnswer ProjectPanelDialogs::readError(QWidget* parent, const QString& text,
                                                                     bool moreFiles)
{
    PlainMessageBox box(parent, QMessageBox::NoIcon, QString(), text);
    if (!moreFiles) {
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        return ReadErrorAnswer::Yes;
    }
    box.setInformativeText(QObject::tr("Do you want to proceed with next file(s) ?"));
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::YesToAll | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    // YesToAll is kept apart from Yes so that the caller can stop asking. Escape or closing the
    // box ends in the default branch and counts as No.
    switch (box.exec()) {
    case QMessageBox::YesToAll: return ReadErrorAnswer::YesToAll;
    case QMessageBox::Yes: return ReadErrorAnswer::Yes;
    default: return ReadErrorAnswer::No;
    }
}

// The caller owns the dialog, so it can set it up beforehand and read the choices from it after
// this returns.
bool ProjectPanelDialogs::execCloudExport(CloudExportDialog& dialog)
{
    return dialog.exec() == QDialog::Accepted;
}

// Asks for one target, a folder if `directory` is set and otherwise a file to save. `suffix` is
// both input and output: it keeps the caller's value until the dialog reports a selected filter.
std::optional<QString> ProjectPanelDialogs::getExportDestination(QWidget* parent, bool directory,
                                                                 const QString& filter, QString& suffix)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setWindowFlags(dialog.windowFlags() & ~Qt::WindowContextHelpButtonHint);
    if (directory)
        dialog.setFileMode(QFileDialog::Directory);
    dialog.setNameFilter(filter);
    // The lambda writes straight into the caller's `suffix`, even if the dialog is cancelled
    // later. The connection ends with the local dialog, so the reference is not used after the
    // return.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&suffix](const QString& f) { suffix = ProjectManagerWidget::getSuffixFromFilter(f); });
    // The size check also guards first(), which must not be called on an empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().size() != 1)
        return std::nullopt;
    return dialog.selectedFiles().first();
}

std::optional<QString> ProjectPanelDialogs::getText(QWidget* parent, const QString& title, const QString& label)
{
    return askPlainText(parent, title, label);
}

// Shows the current name ready for editing and returns the new one, or nullopt unless the dialog
// was closed with its Ok result.
std::optional<QString> ProjectPanelDialogs::askMarkerName(QWidget* parent, const QString& current)
{
    RenameMarkerDialog dialog(parent);
    dialog.setMarkerName(current);
    dialog.setFocusOnTextEdit();
    dialog.exec();
    // The outcome comes from the dialog's own operation result, not from the return value of
    // exec().
    if (dialog.getOperationResult() != RenameMarkerDialog::Ok)
        return std::nullopt;
    return dialog.getMarkerName();
}

// Works like getExportDestination for files only, with the same rule for `suffix`.
std::optional<QString> ProjectPanelDialogs::getSaveFileName(QWidget* parent, const QString& filter, QString& suffix)
{
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setWindowFlags(dialog.windowFlags() & ~Qt::WindowContextHelpButtonHint);
    dialog.setNameFilter(filter);
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&suffix](const QString& f) { suffix = ProjectManagerWidget::getSuffixFromFilter(f); });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().size() != 1)
        return std::nullopt;
    return dialog.selectedFiles().first();
}

void ProjectPanelDialogs::execCacheManager(CacheManagerDialog& dialog)
{
    dialog.exec();
}

// Returns true once the dialog has been shown, however the user closes it.
bool ProjectPanelDialogs::showCloudProperties(QWidget* parent, const SCloudProperties& cloud)
{
    PointCloudPropertiesDialog dialog(cloud.histogramFile, parent);
    // Without an extent neither the bounds nor the point count are passed on, so zeros are not
    // presented as measured values.
    if (cloud.hasExtent) {
        dialog.setMinX(cloud.minX);
        dialog.setMinY(cloud.minY);
        dialog.setMinZ(cloud.minZ);
        dialog.setMaxX(cloud.maxX);
        dialog.setMaxY(cloud.maxY);
        dialog.setMaxZ(cloud.maxZ);
        dialog.setPointCount(qint64(cloud.points));
    }
    dialog.setFileName(cloud.fileName);
    dialog.exec();
    return true;
}

// A null `initial` leaves the dialog as it was constructed, for a new source; otherwise its fields
// start from a copy to edit. The caller's definition is const and stays unchanged, and the edited
// one is returned only on accept.
std::optional<wmssourcedef> ProjectPanelDialogs::editWmsSource(QWidget* parent, const wmssourcedef* initial)
{
    WMSSourceDialog dialog(parent);
    if (initial)
        dialog.SetData(*initial);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.GetData();
}

// As with the cloud properties, true means the dialog was shown and says nothing about how it was
// closed.
bool ProjectPanelDialogs::showRasterProperties(QWidget* parent, const QString& path)
{
    PropertiesDialogRaster dialog(path, parent);
    dialog.addProperties(path);
    dialog.exec();
    return true;
}
