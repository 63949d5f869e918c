#pragma once
// The panel's dialogs as the user sees them: the preview file dialog, message-box questions,
// the export dialogs, the cache manager. The point-cloud properties dialog with histograms
// belongs to the statistics dialogs; until it exists the cloud's facts are shown in an
// information box. The raster properties and WMS source dialogs belong to the statistics
// and WMS parts; until they exist the panel says they are not available. GUI thread only.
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
    QStringList getOpenRasterNames(QWidget* parent, const QString& title, const QString& filter,
                                   const QString& directory) override;
};
