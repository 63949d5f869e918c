#include "Main/WindowRasters.h"

#include "Common/INotifier.h"
#include "Histograms/RasterHistogramReader.h"
#include "PointsConversion/DataFileFactory.h"
#include "Rasters/ImageFile.h"
#include "Renderer/Renderer.h"

WindowRasters::WindowRasters(Renderer& renderer, DataFileFactory& files, INotifier& notifier)
    : m_files(files), m_notifier(notifier)
{
    RendererNeighbours parts = renderer.getNeighbours();
    parts.rasters = &m_layer;
    parts.wms = &m_wms;
    renderer.setNeighbours(parts);
    // A map that arrived only needs a frame; the frame asks for no new map.
    connect(&m_wms, &WMSLayer::newWMSTileForView, this, [&renderer] { renderer.forceRenderingEngineRepaint(); });
    connect(&m_wms, &WMSLayer::sourceFailed, this,
            [this](const QString& message) { m_notifier.showStatus(message, mlError); });
    // Each opened raster queues its histogram reader; the queue starts none of them (the
    // histogram program writes the raster histograms).
    m_conversions.setJobFactory(
        [](const QString& fileName) { return std::make_unique<RasterHistogramReader>(fileName); });
    m_files.setImageFactory([this](const QString& path) -> std::shared_ptr<IImageFile> {
        QSharedPointer<ImageFile> image(new ImageFile(path, &m_conversions));
        connect(
            image.data(), &ImageFile::readFailed, this,
            [this](const QString& title, const QString& text) { m_notifier.showMessage(MessageKind::Error, title, text); },
            Qt::QueuedConnection);
        return std::make_shared<ImageFileEntry>(image);
    });
}

WindowRasters::~WindowRasters()
{
    m_files.setImageFactory(nullptr);
    m_layer.stopBackgroundThreads();
}
