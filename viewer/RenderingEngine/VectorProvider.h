#pragma once
// A source of vector overlays (markers, trajectories, the mission car) that the scene reads
// in batches: triangles, lines and texts. The markers and missions implement it. A read
// starts with reset(); each get call fills up to `count` records (count in: the array's
// capacity, out: the records written) and answers false, writing nothing, at the end.
// GUI thread only.
#include "Common/GeometryStructs.h"
#include "VelkorGeometry/CPlane.h"
#include "VelkorGeometry/CVector3d.h"

#include <QSharedPointer>
#include <QString>

namespace vectorprovider {
using Planes = ::Planes;
struct Triangle {
    CVector3d vertices[3];
    CVector3d normals[3];
    SRGBA colors[3];
    float width = 1.0f;
};
struct Line {
    CVector3d vertices[2];
    SRGBA colors[2];
    float width = 1.0f;
};
struct Text {
    QString text;
    CVector3d insertionPoint;
    bool show = true;
};
} // namespace vectorprovider

class NewVectorProvider {
public:
    virtual ~NewVectorProvider() = default;
    virtual void reset(const vectorprovider::Planes& planes = vectorprovider::Planes()) = 0;
    // Starts a read for one view.
    virtual void reset(int idViewport) = 0;
    virtual bool getTriangles(int& count, vectorprovider::Triangle* triangles) = 0;
    virtual bool getLines(int& count, vectorprovider::Line* lines) = 0;
    virtual bool getTexts(int& count, vectorprovider::Text* texts) = 0;
};
using MarkerProviderPtr = QSharedPointer<NewVectorProvider>;
