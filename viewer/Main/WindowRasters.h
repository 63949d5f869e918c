#pragma once
// The window's rasters: the raster layer under everything else of the views (installed as
// the renderer's raster neighbour), the WMS layer of web maps over them (the renderer's WMS
// neighbour: an arrived map repaints, a source's failure goes to the status line), the queue of raster histogram jobs, and the image files
// that the data lists make through the data file factory, whose read failures on the tile
// thread are shown once per image on this thread. Made once the renderer and the services
// exist; it uninstalls itself when it goes, after the renderer (the main window deletes the
// view window first). GUI thread only.
#include "Rasters/RasterConvertManager.h"
#include "Rasters/RasterLayer.h"
#include "WMS/WMSLayer.h"

#include <QObject>

class DataFileFactory;
class INotifier;
class Renderer;

class WindowRasters : public QObject {
    Q_OBJECT
public:
    WindowRasters(Renderer& renderer, DataFileFactory& files, INotifier& notifier);
    ~WindowRasters() override;

    RasterConvertManager& conversions() { return m_conversions; }
    RasterLayer& layer() { return m_layer; }
    WMSLayer& wms() { return m_wms; }

private:
    DataFileFactory& m_files;
    INotifier& m_notifier;
    RasterConvertManager m_conversions;
    RasterLayer m_layer;
    WMSLayer m_wms;
};
