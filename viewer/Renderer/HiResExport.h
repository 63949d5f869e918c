#pragma once
// The high-resolution export of one view: a rectangle of the view's camera coordinates is
// rendered tile by tile (each as large as the back buffer) by an off-screen view whose
// camera shows exactly the tile, so that every layer asks for the tile's area at the
// export's resolution. Each tile first asks the loading layers (rasters, the model) for its
// area and waits until all of it has arrived, then draws what the view draws on the screen;
// it is read back with the document's texts painted at print size and copied into one large
// image, which is saved (as a PNG beside a DXF drawing that refers to it, when the name ends
// in .dxf). The output is checked against the free memory
// before anything is allocated, and every file is written to a temporary beside its target
// and renamed over it, so a failed export leaves no truncated file under the user's name.
//
// GUI thread only; the tile view's feed delivers the tiles' portions from its thread.
#include "Common/GeometryStructs.h"
#include "RenderingEngine/IDisplayOptionsHost.h"
#include "Views/View.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQueue>
#include <QString>
#include <QTimer>

#include <functional>

class ILoadingLayer;
class Renderer;
class QPainter;

// One tile: its pixels in the output image counted from the bottom left, and the same area
// in the exported view's camera coordinates.
struct HiResRenderingTile {
    SIntRect pixelRect;
    SDoubleRect rect;
};

// The output size: the rectangle over the pixel size, rounded up.
void hiResOutputSize(const SDoubleRect& rect, double pixelSize, qint64& width, qint64& height);
// The output size and its tiles of side `tileSide`, row by row from the bottom; the last
// column and row hold the remainders.
QList<HiResRenderingTile> planHiResTiles(const SDoubleRect& rect, double pixelSize, int tileSide, qint64& width,
                                         qint64& height);

class HiResExport : public QObject, public RenderingPortionManager {
    Q_OBJECT
public:
    // Free memory in bytes (0: unknown); tests hand their own.
    using MemoryProbe = std::function<quint64()>;

    explicit HiResExport(Renderer& renderer, MemoryProbe freeMemory = {});
    ~HiResExport() override;

    // False, with a status text, when the output cannot be made (no such view, an empty or
    // too large image); nothing is allocated then and no export runs.
    bool begin(const QString& outputFileName, int viewId, const SDoubleRect& rect, double pixelSize,
               double mmPixelSize);
    bool isRunning() const { return running; }
    int tileCount() const { return initialTileQueueSize; }
    // How long a tile waits for its loading layers (a running wait starts again); tests shorten it.
    void setLayersWait(int ms) { layersTimeout.setInterval(ms); }

    // The tile view's portions (RenderingPortionManager).
    void processRenderingPortion(View& view, const RenderingPortionPtr& portion) override;
    CVector3d getGlobalOrigin() const override;
    qint64 getPointBudget(const View&) const override { return -1; } // every point of a tile

signals:
    void progressUpdate(int progressValue);
    void infoMessage(QString message);
    void finished(bool saved);

private slots:
    void renderNextTileOrFinish();
    void drawTile();
    void tilePortionsDone();

private:
    // Saves the picture, or with a reason writes nothing and says why.
    void finish(const QString& abandoned = QString());
    // A sheet's export whose sheet is no longer shown ends, unsaved; true then.
    bool sheetTakenAway();
    // The picture (and the drawing) under their names; false with a status text on failure.
    bool save();
    void paintTexts(QImage& tile, int w, int h);
    // A loading layer got something: the tile is drawn once every layer has settled.
    void layersArrived();
    void setArrivalCallbacks(bool on);

    Renderer& renderer;
    MemoryProbe freeMemory;
    bool running = false;
    QQueue<HiResRenderingTile> tileQueue;
    int initialTileQueueSize = 0;
    int viewId = 0;
    bool ofSheet = false; // the view showed the document's sheet when the export began
    QImage image;
    // The tile view takes its display options from the exported view but has no model of its
    // own (its options' host makes none and asks for nothing): the model layer draws the
    // exported view's model for the tile's view id, asked for the tile's area.
    NullDisplayOptionsHost tileOptionsHost;
    ViewPtr hiResTileView;
    CameraPtr hiResCamera; // the exported view's camera: the tiles' rectangles are in its coordinates
    bool waitingForLayers = false;
    bool awaitingPortions = false; // the tile's points are asked for and not all drawn yet
    bool layerFailureSaid = false; // a layer that could not make a tile's part is said once per export
    // A layer that never settles (a worker that died) must not hold the export for ever: the
    // tile is drawn with what has come, and the status line says so. The layers that had not
    // settled then are not waited for again in this export's later tiles.
    QTimer layersTimeout;
    QList<const ILoadingLayer*> layersGivenUp;
    static constexpr int kLayersTimeoutMs = 300000;
    HiResRenderingTile currentTile;
    double pixelSize = 0.0;
    double mmPixelSize = 0.0;
    QString fileName;
};
