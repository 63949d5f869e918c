#pragma once
// What the view window's marker overlay asks of the markers: the markers in list order, the
// look of their groups and a new, empty marker overlay to fill. The markers install it on
// the view window (ViewWindow::setMarkerLayerSource); until then the views show no markers.
// GUI thread only.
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

class IMarkerLayerSource {
public:
    virtual ~IMarkerLayerSource() = default;
    // Every marker of the list, in list order.
    virtual QList<OverlayMarker> markers() const = 0;
    virtual MarkerGroupLook markerGroup(const QString& name) const = 0;
    virtual MarkerOverlayPtr newMarkerOverlay() = 0;
};
