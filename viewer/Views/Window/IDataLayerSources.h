#pragma once
// What the view window's overlay slots ask of the markers and missions: the markers with
// their groups' looks and a new marker overlay to fill, and new overlays of the mission's
// trajectories, video positions and car. (Rasters reach the renderer's raster layer through
// their list entries' providers.)
// Those subsystems implement it; until they are installed the view window shows none of
// their data. GUI thread only.
#include "RenderingEngine/VectorProvider.h"

#include <QColor>
#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QVector>

// A marker as its overlay needs it; coordinates relative to the global origin.
struct OverlayMarker {
    enum Shape { Point, Polygon, LineString, Other };
    bool visible = true;
    QString name;
    QString groupName; // "Default" for a marker without a group
    QVector<CVector3d> coords;
    Shape shape = Point;
};

struct MarkerGroupLook {
    QColor lineColor;
    int lineWidth = 1;
    bool labelsOn = true;
};

// The markers' vector provider: entries in order, drawn with the marker appearance.
class IMarkerOverlay : public NewVectorProvider {
public:
    virtual void addMarker(const CVector3d& at, const QString& name, const QColor& color, float width,
                           bool showNames) = 0;
    virtual void addMarkerAreal(const QVector<CVector3d>& coords, const QString& name, const QColor& color,
                                float width, bool showNames) = 0;
};
using MarkerOverlayPtr = QSharedPointer<IMarkerOverlay>;

class IDataLayerSources {
public:
    virtual ~IDataLayerSources() = default;
    // Every marker of the list, in list order.
    virtual QList<OverlayMarker> markers() const = 0;
    virtual MarkerGroupLook markerGroup(const QString& name) const = 0;
    virtual MarkerOverlayPtr newMarkerOverlay() = 0;
    // The mission's TRJ and SBET trajectories, its video positions, and the car sign.
    virtual MarkerProviderPtr newMissionOverlay() = 0;
    virtual MarkerProviderPtr newVideoPositionsOverlay() = 0;
    virtual MarkerProviderPtr newMissionCarOverlay() = 0;
};
