#pragma once
// The window's density maps: the density-map dialog made for each run of "Create density
// map" with the display options' palette editor, and the jobs it starts, which outlive the
// dialog. Their progress goes to the status line (failures at error level), finished maps
// to the project's image list. Destroying it stops the running jobs and waits for their
// threads, leaving no partial file. GUI thread only.
#include "Main/IWindowParts.h"

#include "Histograms/DensityJobs.h"

#include <QObject>

class IDisplayDialogs;
class IMainWindowDialogs;
class INotifier;
class ProjectManagerWidget;

class WindowDensityMaps : public QObject, public IDensityDialogFactory {
    Q_OBJECT
public:
    WindowDensityMaps(IMainWindowDialogs& dialogs, IDisplayDialogs& displayDialogs, INotifier& notifier,
                      ProjectManagerWidget& panel);
    ~WindowDensityMaps() override;

    std::unique_ptr<QDialog> createDensityDialog(QWidget* parent) override;
    void saveDensityConfig(QDialog& densityDialog) override;

    DensityJobs& jobs() { return m_jobs; }

private:
    IMainWindowDialogs& m_dialogs;
    IDisplayDialogs& m_displayDialogs;
    DensityJobs m_jobs;
};
