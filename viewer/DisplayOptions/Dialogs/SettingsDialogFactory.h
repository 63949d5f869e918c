/*
 * Lets the window create the settings dialogs and apply their result through an interface, without
 * handling SettingsDialog itself.
 */
#pragma once
// The settings subsystem's dialogs for the window. GUI thread only.
#include "DisplayOptions/Dialogs/ISettingsDialogFactory.h"
#include "DisplayOptions/Dialogs/PointCloudOptionsDialog.h"

class IDisplayDialogs;

class SettingsDialogFactory : public ISettingsDialogFactory {
public:
    SettingsDialogFactory(IDisplayDialogs& dialogs, PointCloudOptionsHost host)
        : m_dialogs(dialogs), m_host(std::move(host)) {}

    std::unique_ptr<QDialog> createSettingsDialog(QWidget* parent) override;
    void applySettings(QDialog& settingsDialog) override;
    QDialog* createPointCloudOptionsDialog(QWidget* parent) override;

private:
    // Kept by reference and passed on, so it must outlive the settings dialogs too.
    IDisplayDialogs& m_dialogs;
    PointCloudOptionsHost m_host;
};
