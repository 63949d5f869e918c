#pragma once
// The markers' vector overlay: point markers as pins in their group's colour, line and area
// markers as polylines, and every marker's name at its first vertex. It is filled once,
// right after it is made, and rebuilt (never updated) when the markers change. The pin
// (StandardMarkerAppearance) is a slim grey pyramid, 2 units high, under a red ball of
// radius 0.3: 230 triangles; MarkerAppearanceManager keeps the same pin as a ready vertex
// buffer for the tools that draw it directly. GUI thread only.
#include "Renderer/IMarkerLayerSource.h"
#include "RenderingEngine/VertexBuffer.h"

#include <QColor>
#include <QList>
#include <QString>

#include <memory>

class RenderingEngine;

// The shape drawn at a point marker, around (0, 0, 0), z up.
class IMarkerAppearance {
public:
    virtual ~IMarkerAppearance() = default;
    // Triangles of the shape.
    virtual int markerSize() const = 0;
    virtual void getTriangles(QList<vectorprovider::Triangle>& triangles) const = 0;
};

class StandardMarkerAppearance : public IMarkerAppearance {
public:
    static constexpr int kBodyTriangles = 6;
    static constexpr int kHeadTriangles = 224;
    int markerSize() const override { return kBodyTriangles + kHeadTriangles; }
    // The 6 body triangles (grey), then the 224 of the head (red).
    void getTriangles(QList<vectorprovider::Triangle>& triangles) const override;
};

class MarkerVectorProvider : public IMarkerOverlay {
public:
    MarkerVectorProvider();

    void addMarker(const CVector3d& at, const QString& name, const QColor& color, float width,
                   bool showNames) override;
    void addMarkerAreal(const QVector<CVector3d>& coords, const QString& name, const QColor& color, float width,
                        bool showNames) override;
    // Takes ownership.
    void setMarkerAppearance(IMarkerAppearance* appearance);

    void reset(const vectorprovider::Planes& clippingPlanes = vectorprovider::Planes()) override;
    void reset(int idViewport) override;
    bool getTriangles(int& count, vectorprovider::Triangle* triangles) override;
    bool getLines(int& count, vectorprovider::Line* lines) override;
    bool getTexts(int& count, vectorprovider::Text* texts) override;

private:
    struct Entry {
        QVector<CVector3d> markerCords;
        QString name;
        QColor color;
        float width = 1.0f;
        bool showNames = true;
    };

    QList<Entry> markerList;
    std::unique_ptr<IMarkerAppearance> markerApparance;
    QList<vectorprovider::Triangle> markerTriagnles;
    int currentMarker = 0;
    int currentPosition = 0;
    int currentMarkerAreal = 0;
    int currentMarkerArealPosition = 0;
    int textCounter = 0;
};

struct MarkerAppearance {
    VertexBufferPtr vertexBuffer;
    int triangleCount = 0;
};

class MarkerAppearanceManager {
public:
    // The pin as a vertex buffer of 690 vertices (position and colour), built through the
    // engine on the first call and shared afterwards. Rendering thread (the GUI thread).
    MarkerAppearance getDefaultMarkerAppearance(RenderingEngine& renderingEngine);

private:
    MarkerAppearance defaultMarkerAppearance;
};
