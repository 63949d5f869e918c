#pragma once
// The settings dialogs the window's actions run: "Application settings" (made for one run)
// and the point-cloud options (one modeless dialog the window keeps). The settings
// subsystem installs SettingsDialogFactory; tests give recorders. GUI thread only.
#include <QDialog>

#include <memory>

class ISettingsDialogFactory {
public:
    virtual ~ISettingsDialogFactory() = default;
    virtual std::unique_ptr<QDialog> createSettingsDialog(QWidget* parent) = 0;
    // Writes an accepted settings dialog's values into the application state.
    virtual void applySettings(QDialog& settingsDialog) = 0;
    // The non-modal point-size dialog; it tells its host when it is destroyed.
    virtual QDialog* createPointCloudOptionsDialog(QWidget* parent) = 0;
};
