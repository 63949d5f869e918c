/*
 * Builds the two settings dialogs; the caller owns the first one and passes it back to have its
 * accepted snapshot applied.
 */
#include "DisplayOptions/Dialogs/SettingsDialogFactory.h"

#include "DisplayOptions/Dialogs/SettingsDialog.h"

std::unique_ptr<QDialog> SettingsDialogFactory::createSettingsDialog(QWidget* parent)
{
    auto dialog = std::make_unique<SettingsDialog>(m_dialogs, parent);
    dialog->setWindowModality(Qt::ApplicationModal);
    return dialog;
}

void SettingsDialogFactory::applySettings(QDialog& settingsDialog)
{
    // Any other kind of dialog is ignored.
    if (auto* dialog = qobject_cast<SettingsDialog*>(&settingsDialog))
        dialog->sett.ApplyToAppstate();
}

QDialog* SettingsDialogFactory::createPointCloudOptionsDialog(QWidget* parent)
{
    return new PointCloudOptionsDialog(m_host, parent);
}
