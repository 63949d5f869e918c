#pragma once
// A georeferenced raster image read through GDAL (JPEG with a world file, JPEG 2000, TIFF,
// ECW where GDAL has it). Open checks that it is georeferenced and drawable and measures
// it; as a raster provider it reads, for each tile, the part of the image under the tile
// resampled to the tile's pixel size into a block of BGRA pixels.
//
// Threads: Open, Reload and the fixed properties on the GUI thread, each Open with a
// dataset of its own that it closes again; reset and getPixels on the tile feed's thread,
// which keeps its own dataset open until Reload or the image goes. A lock keeps a Reload
// from overlapping a tile request. A failed band read is reported once per image by
// readFailed, emitted on the feed thread (connect it to a GUI-thread receiver).
#include "Common/BaseClass.h"
#include "Rasters/RasterProvider.h"
#include "Settings/DataFileInterfaces.h"

#include <QMutex>
#include <QPointer>

#include <atomic>
#include <optional>
#include <utility>
#include <vector>

namespace Gdal {
class Window;
}

class RasterConvertManager;

class ImageFile : public RasterProvider {
    Q_OBJECT
public:
    // histograms: where an accepted raster asks for its histogram job (none when null).
    explicit ImageFile(const QString& entry, RasterConvertManager* histograms = nullptr);
    ~ImageFile() override;

    void SetFileName(const QString& fileName);
    QString GetFileName() const;
    // Checks and measures the image; leaves no dataset of its own open. tvError with the
    // reason in errInfo; on tvSuccess errInfo says why the image opened without the coordinate
    // system its files hold (a GeoTIFF's keys, an .aux beside it), and is empty when it did not.
    TevStatus Open(const QString& fileName, QString& errInfo);
    // Closes the feed's dataset and starts over with Open.
    TevStatus Reload(const QString& fileName, QString& errInfo);
    // The image's footprint, minima below maxima, Z from -1 to 1; false while it is not placed.
    bool getBoundBox(SDoubleBBox& bbox);
    // Where the image stands is relative to the global origin. Open places it when the origin
    // is set; otherwise it waits, drawn nowhere, for place() once the origin is decided (its
    // corner is its claim, taken by whoever lists it). place() is false (and the image left
    // unplaced) when the image is not open or no origin is set.
    bool isPlaced() const;
    bool place();
    // The corner the geotransform names (absolute X, Y); none until opened.
    std::optional<std::pair<double, double>> corner() const;

    CMatrix3d GetTransformationMatrix() override;
    bool reset(const SDoubleRect& viewRange, double viewPixelSize, CMatrix3d& pixelsToGlobal,
               TileCoords& tc) override;
    bool getPixels(SIntRect& rect, SRGBA*& pixels) override;
    int getWidth() override;
    int getHeight() override;
    QString getName() override { return m_entry; }
    void releaseResources() override;

    // The palette of a one-band image (band: a GDALRasterBandH): 256 entries, those beyond
    // a short colour table transparent; false when its colour model is not drawn.
    static bool makePalette(void* band, std::vector<SRGBA>& palette);

    // The largest block edge a request may ask for, in pixels: a request beyond it is
    // refused rather than allocated.
    static constexpr int kMaxBlockEdge = 8192;

signals:
    // The first failed read of this image: the title and the text with GDAL's reason.
    void readFailed(QString title, QString text);

private:
    // How a band's values become the screen's 0..255: bands of 8 bits as they are, wider
    // ones (16-bit orthophotos, heights) from their minimum..maximum.
    struct BandScale {
        bool wide = false;
        double min = 0;
        double max = 255;
    };

    // What Open measures: read by the feed under the lock.
    struct Geometry {
        QString fileName;
        double geoTransform[6] = {0, 0, 0, 0, 0, 0};
        CMatrix3d toLocal;
        CMatrix3d toPixels;
        int cols = 0;
        int rows = 0;
        int bands = 0;
        SDoubleBBox box;
        std::vector<SRGBA> palette; // 256 entries for one-band images, empty otherwise
        std::vector<BandScale> scales; // one a band
        bool anyWide = false;
        bool opened = false;
        bool placed = false; // toLocal, toPixels and box stand against the global origin
    };
    static void placeAgainst(Geometry& g, double originX, double originY);

    void Init();
    void closeFeedDataset();
    bool readBlock(void* feedDs, const Geometry& g, double srcX, double srcY, double srcW, double srcH);
    void reportReadFailure(const QString& text);

    const QString m_entry;
    QPointer<RasterConvertManager> m_histograms; // may go before the image


    mutable QMutex m_lock; // guards m_geometry and m_feedDs against Reload
    Geometry m_geometry;
    void* m_feedDs = nullptr; // GDALDatasetH of the feed thread

    // Pixels read from the image, rows from the top, and how many leading ones have a
    // fourth byte of 255: a read of blue, green and red alone leaves that byte as it was,
    // so an opaque image sets it only once.
    struct Pixels {
        std::vector<SRGBA> pixels;
        size_t opaque = 0;
    };
    bool readPixels(void* feedDs, const Geometry& g, const Gdal::Window& window, Pixels& into, int w, int h);
    // One band into the bytes at `out`, `pixelSpace` apart, scaled to 0..255.
    bool readBand(void* band, const BandScale& scale, const Gdal::Window& window, unsigned char* out, int w, int h,
                  long pixelSpace);
    static BandScale scaleOf(void* band, bool paletteIndex);

    // The feed thread's block: replaced only by reset.
    Pixels m_block;
    // The image's own pixels under a block that enlarges each of them.
    Pixels m_source;
    std::vector<unsigned char> m_buffer;
    std::vector<float> m_values; // a wide band's values before scaling
    int m_dispPixCols = 0;
    int m_dispPixRows = 0;
    bool m_visibleinCurrView = false;
    bool m_blockReady = false;
    std::atomic<bool> m_readErrorReported{false};
};

// The data lists' side of an image file: the entry holds this, the raster layer the image.
class ImageFileEntry : public IImageFile {
public:
    explicit ImageFileEntry(QSharedPointer<ImageFile> image) : m_image(std::move(image)) {}
    void SetFileName(const QString& path) override { m_image->SetFileName(path); }
    TevStatus Open(QString& errInfo) override { return m_image->Reload(m_image->GetFileName(), errInfo); }
    bool getBoundBox(SDoubleBBox& bbox) override { return m_image->getBoundBox(bbox); }
    bool isPlaced() const override { return m_image->isPlaced(); }
    bool place() override { return m_image->place(); }
    std::optional<std::pair<double, double>> corner() const override { return m_image->corner(); }
    RasterProviderPtr asRasterProvider() override { return m_image; }
    ImageFile& image() { return *m_image; }

private:
    QSharedPointer<ImageFile> m_image;
};
