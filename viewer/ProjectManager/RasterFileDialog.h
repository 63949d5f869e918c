#pragma once
// The open dialog of raster images: the preview file dialog with a pane that shows a
// raster's GDAL facts (driver, size, band type, georeference, blocks, colours, overviews,
// coordinate system) as HTML; and the check, once the user has chosen, for rasters without
// overviews, which are slow to draw. GUI thread only; GDAL opens each file read-only and
// writes nothing beside it.
#include "PointsConversion/Dialogs/FileDialogWithPreview.h"
#include "PointsConversion/Dialogs/IFilePreview.h"

#include <QStringList>

class IMGFilePreviewOperator : public IFilePreview {
public:
    // The preview of a raster path; empty for other paths, "null" when GDAL cannot open it.
    QString print(const QString& path) override;
};

class IMGFileDialogWithPreview : public FileDialogWithPreview {
    Q_OBJECT
public:
    explicit IMGFileDialogWithPreview(QWidget* parent = nullptr);
};

namespace RasterFiles {
// The raster suffixes, lower case, in the order they are tried.
const QStringList& suffixes();
// Whether the path's last suffix, in any case, is a raster suffix.
bool isRasterPath(const QString& path);
// The names (without directory) of the rasters among `paths` that GDAL opens and whose
// first band without overviews comes before any band with them.
QStringList withoutOverviews(const QStringList& paths);
} // namespace RasterFiles
