#pragma once
// A self-contained indexed triangle mesh: vertex positions and colours (local coordinates),
// inner triangles with one normal each, and border triangles (those that cross into a
// neighbouring tile, kept for stitching). The unit in which model geometry travels from the
// model worker to the model layer, which keys its vertex buffers by the buffer's id.
// A value type: copies share their arrays until one is changed, so handing a filled buffer
// to another thread copies nothing. Filled by one thread; read-only once filled.
#include "Common/GeometryStructs.h"

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QVector>

class TrianglesBuffer {
public:
    // With identity the buffer takes the next id of the process-wide counter; without, -1.
    explicit TrianglesBuffer(bool hasId = true);

    int getId() const { return id; }
    int getTrianglesCount() const { return int(triangles.size() / 3); }
    int getBorderTrianglesCount() const { return int(borderTriangles.size() / 3); }
    int getVerticesCount() const { return int(coords.size()); }

    const SVector3f& getCoords1(int i) const { return coords[triangles[3 * i]]; }
    const SVector3f& getCoords2(int i) const { return coords[triangles[3 * i + 1]]; }
    const SVector3f& getCoords3(int i) const { return coords[triangles[3 * i + 2]]; }
    const SRGBA& getColor1(int i) const { return colors[triangles[3 * i]]; }
    const SRGBA& getColor2(int i) const { return colors[triangles[3 * i + 1]]; }
    const SRGBA& getColor3(int i) const { return colors[triangles[3 * i + 2]]; }
    const SVector3f& getNormal(int i) const { return normals[i]; }
    const SVector3f& getBorderCoords1(int i) const { return coords[borderTriangles[3 * i]]; }
    const SVector3f& getBorderCoords2(int i) const { return coords[borderTriangles[3 * i + 1]]; }
    const SVector3f& getBorderCoords3(int i) const { return coords[borderTriangles[3 * i + 2]]; }
    const SRGBA& getBorderColor1(int i) const { return colors[borderTriangles[3 * i]]; }
    const SRGBA& getBorderColor2(int i) const { return colors[borderTriangles[3 * i + 1]]; }
    const SRGBA& getBorderColor3(int i) const { return colors[borderTriangles[3 * i + 2]]; }

    bool isFilled() const { return filled; }
    // External ids are the points' identifiers in the triangulation points buffer.
    bool hasPoint(unsigned int externalId) const { return externalToInternalId.contains(externalId); }
    void addPoint(unsigned int externalId, const SVector3f& position, const SRGBA& color);
    // Each id must have been added.
    void addTriangle(unsigned int v1, unsigned int v2, unsigned int v3);
    void addBorderTriangle(unsigned int v1, unsigned int v2, unsigned int v3);
    // Works out the normals, drops the id map and marks the buffer complete.
    void setFilled();
    // Empties the buffer; one with identity takes a new id, so that a refilled tile reaches
    // the model layer as a new buffer.
    void clear();

    // A normal of a triangle without area: straight up, so that it is lit as flat ground.
    static SVector3f triangleNormal(const SVector3f& p1, const SVector3f& p2, const SVector3f& p3);

private:
    static int takeId();

    QVector<SVector3f> coords;
    QVector<SRGBA> colors;
    QVector<unsigned int> triangles;
    QVector<unsigned int> borderTriangles;
    QVector<SVector3f> normals;
    QHash<unsigned int, unsigned int> externalToInternalId;
    bool filled = false;
    int id;
};

Q_DECLARE_METATYPE(TrianglesBuffer)
Q_DECLARE_METATYPE(QList<TrianglesBuffer>)
