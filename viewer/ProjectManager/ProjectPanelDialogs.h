#pragma once
// The panel's dialogs as the user sees them: the preview file dialog, message-box questions,
// the export dialogs, the cache manager, the point-cloud and raster properties with their
// histograms, the WMS source dialog of the WMS part, the marker rename question and the
// markers' save dialog. GUI thread only.
#include "ProjectManager/IProjectPanelDialogs.h"

class ProjectPanelDialogs : public IProjectPanelDialogs {
public:
    QStringList getOpenFileNames(QWidget* parent, const QString& title, const QString& filter,
                                 const QString& directory) override;
    bool question(QWidget* parent, const QString& title, const QString& text) override;
    ReadErrorAnswer readError(QWidget* parent, const QString& text, bool moreFiles) override;
    bool execCloudExport(CloudExportDialog& dialog) override;
    std::optional<QString> getExportDestination(QWidget* parent, bool directory, const QString& filter,
                                                QString& suffix) override;
    void execCacheManager(CacheManagerDialog& dialog) override;
    bool showCloudProperties(QWidget* parent, const SCloudProperties& cloud) override;
    bool showRasterProperties(QWidget* parent, const QString& path) override;
    QStringList getOpenRasterNames(QWidget* parent, const QString& title, const QString& filter,
                                   const QString& directory) override;
    std::optional<wmssourcedef> editWmsSource(QWidget* parent, const wmssourcedef* initial) override;
    std::optional<QString> getText(QWidget* parent, const QString& title, const QString& label) override;
    std::optional<QString> askMarkerName(QWidget* parent, const QString& current) override;
    std::optional<QString> getSaveFileName(QWidget* parent, const QString& filter, QString& suffix) override;
};
