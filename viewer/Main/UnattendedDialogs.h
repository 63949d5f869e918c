#pragma once
// The window's and the project panel's boxes and dialogs for a run nobody watches (the
// screenshot run): every box is written to the log instead of shown, every question is
// answered Yes but one that would connect to a host a file named (answered No), every
// dialog is cancelled. Each text is written as a box would show it. GUI thread only.
#include "Main/IMainWindowDialogs.h"
#include "ProjectManager/IProjectPanelDialogs.h"

class UnattendedDialogs : public IMainWindowDialogs, public IProjectPanelDialogs {
public:
    // IMainWindowDialogs
    bool question(QWidget* parent, const QString& title, const QString& text, bool defaultYes) override;
    bool allowConnection(QWidget* parent, const QString& title, const QString& text) override;
    void message(QWidget* parent, MessageKind kind, const QString& title, const QString& text) override;
    bool ask(QWidget* parent, MessageKind kind, const QString& text, const QString& informativeText,
             bool defaultYes) override;
    void tell(QWidget* parent, MessageKind kind, const QString& text, const QString& informativeText) override;
    int exec(QDialog& dialog) override;

    // IProjectPanelDialogs
    QStringList getOpenFileNames(QWidget* parent, const QString& title, const QString& filter,
                                 const QString& directory) override;
    bool question(QWidget* parent, const QString& title, const QString& text) override;
    ReadErrorAnswer readError(QWidget* parent, const QString& text, bool moreFiles) override;
    bool execCloudExport(CloudExportDialog& dialog) override;
    std::optional<QString> getExportDestination(QWidget* parent, bool directory, const QString& filter,
                                                QString& suffix) override;
    void execCacheManager(CacheManagerDialog& dialog) override;
    bool showCloudProperties(QWidget* parent, const SCloudProperties& cloud) override;
};
