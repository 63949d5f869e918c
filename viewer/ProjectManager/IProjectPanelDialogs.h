#pragma once
// The modal dialogs and questions of the project panel, behind one seam so that every flow
// runs offscreen: ProjectPanelDialogs shows the real ones, tests script the answers. Plain
// message boxes go through the notifier. GUI thread only.
#include "Settings/WmsSourceDef.h"

#include <QString>
#include <QStringList>

#include <optional>

class CacheManagerDialog;
class CloudExportDialog;
class QWidget;

// The facts of one cloud that its extended properties show, the extent in world coordinates.
struct SCloudProperties {
    QString fileName;
    QString histogramFile;
    double minX = 0, maxX = 0, minY = 0, maxY = 0, minZ = 0, maxZ = 0;
    bool hasExtent = false;
    quint64 points = 0;
};

class IProjectPanelDialogs {
public:
    enum class ReadErrorAnswer { Yes, YesToAll, No };

    virtual ~IProjectPanelDialogs() = default;

    // The preview file dialog over existing files; empty when cancelled.
    virtual QStringList getOpenFileNames(QWidget* parent, const QString& title, const QString& filter,
                                         const QString& directory) = 0;
    // A Yes/No question; true for Yes.
    virtual bool question(QWidget* parent, const QString& title, const QString& text) = 0;
    // "Error reading point cloud data file." with the error; with more files to come the user
    // may go on, go on without further boxes, or stop; otherwise the box only informs (Yes).
    virtual ReadErrorAnswer readError(QWidget* parent, const QString& text, bool moreFiles) = 0;
    // Runs the export options dialog; true when accepted.
    virtual bool execCloudExport(CloudExportDialog& dialog) = 0;
    // The export destination: one file (merge) or a directory, with the suffix of the filter
    // chosen last in `suffix` (set to "las" before the dialog opens). None when cancelled.
    virtual std::optional<QString> getExportDestination(QWidget* parent, bool directory,
                                                        const QString& filter, QString& suffix) = 0;
    virtual void execCacheManager(CacheManagerDialog& dialog) = 0;
    // The point-cloud properties dialog with the cloud's histograms; false when it could not
    // be created.
    virtual bool showCloudProperties(QWidget* parent, const SCloudProperties& cloud) = 0;

    // The raster open dialog with its preview of GDAL's facts; empty when cancelled.
    virtual QStringList getOpenRasterNames(QWidget* parent, const QString& title, const QString& filter,
                                           const QString& directory)
    {
        return getOpenFileNames(parent, title, filter, directory);
    }
    // The raster properties dialog of the statistics part; false when there is none.
    virtual bool showRasterProperties(QWidget* parent, const QString& path)
    {
        Q_UNUSED(parent);
        Q_UNUSED(path);
        return false;
    }
    // A line of text (the name of a new marker group); none when cancelled or when there is
    // no such dialog.
    virtual std::optional<QString> getText(QWidget* parent, const QString& title, const QString& label)
    {
        Q_UNUSED(parent);
        Q_UNUSED(title);
        Q_UNUSED(label);
        return std::nullopt;
    }
    // The rename question of the markers, pre-filled with the current name; none when
    // cancelled.
    virtual std::optional<QString> askMarkerName(QWidget* parent, const QString& current)
    {
        Q_UNUSED(parent);
        Q_UNUSED(current);
        return std::nullopt;
    }
    // The file to save markers to, with the suffix of the filter chosen last in `suffix`
    // (set to the first filter's before the dialog opens); none when cancelled.
    virtual std::optional<QString> getSaveFileName(QWidget* parent, const QString& filter, QString& suffix)
    {
        Q_UNUSED(parent);
        Q_UNUSED(filter);
        Q_UNUSED(suffix);
        return std::nullopt;
    }
    // The WMS source dialog of the WMS part, filled with `initial` when given; the accepted
    // definition, none when cancelled.
    virtual std::optional<wmssourcedef> editWmsSource(QWidget* parent, const wmssourcedef* initial)
    {
        Q_UNUSED(parent);
        Q_UNUSED(initial);
        return std::nullopt;
    }
};
