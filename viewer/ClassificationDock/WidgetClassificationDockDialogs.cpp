/*
 * Answers the dock's questions with modal windows over one parent widget. Cancelling comes back as
 * an empty optional for the layout name and the range, and as an empty string or list from the
 * file dialogs, so callers test the result before using it.
 */
#include "ClassificationDock/IClassificationDockDialogs.h"

#include "PointsEdition/Dialogs/IntensityAddDialog.h"
#include "Widgets/PlainMessageBox.h"

#include <QFileDialog>

void WidgetClassificationDockDialogs::information(const QString& title, const QString& text)
{
    PlainMessageBox::run(parent, QMessageBox::Information, title, text);
}

std::optional<QString> WidgetClassificationDockDialogs::askLayoutName(const QString& title, const QString& label)
{
    return askPlainText(parent, title, label);
}

std::optional<QPair<QString, QString>> WidgetClassificationDockDialogs::askRange(const QString& title,
                                                                                const QString& from, const QString& to)
{
    IntensityAddDialog dialog(parent);
    dialog.setWindowTitle(title);
    // An empty text is not handed over, since it would replace the dialog's own default.
    if (!from.isEmpty())
        dialog.setFrom(from);
    if (!to.isEmpty())
        dialog.setTo(to);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // The texts are returned as the dialog gives them, with no check here that they are numbers or
    // in order.
    return qMakePair(dialog.getFrom(), dialog.getTo());
}

QString WidgetClassificationDockDialogs::saveFileName(const QString& title, const QString& proposal,
                                                      const QString& filter)
{
    return QFileDialog::getSaveFileName(parent, title, proposal, filter);
}

QStringList WidgetClassificationDockDialogs::openFileNames(const QString& title, const QString& folder,
                                                           const QString& filter)
{
    return QFileDialog::getOpenFileNames(parent, title, folder, filter);
}
