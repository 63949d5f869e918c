#pragma once
// One user marker: a point, a line, an area (shape and circle markers) or a relative-height
// (dZ) marker, kept as an OGR geometry type with its vertices relative to the global origin,
// its name, its group and its visibility. A plain value: copies are deep. The marker list
// gives it its id. The per-marker file writers live with their formats (MarkerFileOgr.cpp,
// MarkerFileText.cpp). GUI thread only, like the list that holds it.
#include "Common/BaseClass.h"
#include "VelkorGeometry/CVector3d.h"

#include <ogr_core.h>

#include <QString>

#include <vector>

class CoordsysInfo;
class MarkerGroupsProperties;
class OGRLayer;
class QByteArray;

// What the per-marker writers read besides the marker: its group's looks and the
// coordinate system (the origin, and conversions for KML).
struct MarkerWriteContext {
    MarkerGroupsProperties& groups;
    CoordsysInfo& coords;
    // The most bytes a text field holds (0: no limit); longer UTF-8 texts are cut at the
    // last whole character that fits.
    int maxFieldBytes = 0;
    // Marker text files: names as UTF-8 (the file then begins with the UTF-8 mark), else as
    // Windows-1250.
    bool utf8Names = false;
};

class Marker {
public:
    Marker() = default;
    // A point marker at a position relative to the global origin.
    Marker(const QString& name, double x, double y, double z);

    void SetName(const QString& name) { m_name = name; }
    QString GetName() const { return m_name; }
    void SetGroup(const QString& group) { m_group = group; }
    // The group field, or "Default" when it is empty.
    QString GetGroupName() const;
    // The group field as stored (empty for a marker without a group).
    QString groupField() const { return m_group; }
    void SetVisible(bool visible) { this->visible = visible; }
    bool GetVisible() const { return visible; }
    void setId(unsigned long newId) { id = newId; }
    unsigned long getId() const { return id; }
    void SetType(OGRwkbGeometryType type) { m_type = type; }
    OGRwkbGeometryType getType() const { return m_type; }

    int GetCoordsNumber() const { return int(m_coords.size()); }
    std::vector<double3> GetCoords() const { return m_coords; }
    const std::vector<double3>& coords() const { return m_coords; }
    void setCordVector(const std::vector<double3>& coords) { m_coords = coords; }
    void ClearCoords() { m_coords.clear(); }
    // Kind unknown, no name, group or vertices; visibility and id stay.
    void Clear();

    // Appends a vertex relative to the global origin.
    void AddCoords(const double3& relative) { m_coords.push_back(relative); }
    // Appends a vertex given in global coordinates: the origin is subtracted.
    void AddCoords(const double3& global, const CVector3d& origin);

    // The kind from the vertex count: 1 point, 2 or 3 a line, 4 or more an area when the
    // ring is closed, else a line. False without vertices (kind unknown).
    bool SetTypeFromCoords();
    // Whether the last vertex repeats the first: they agree within 0.0001 on every axis.
    bool isClosed() const;
    // An area whose last vertex does not repeat its first gets the first again at its end,
    // as every area the program draws has it: its outline, perimeter and area then take
    // the closing side. Other kinds are left as they are.
    void closeArea();
    // The box of the vertices, moved by `origin` (global coordinates) when given; false,
    // box untouched, without vertices.
    bool GetBBox(SDoubleBBox& bbox) const;
    bool GetBBox(SDoubleBBox& bbox, const CVector3d& origin) const;
    // Plane measures of an area marker; 0 for any other kind.
    double GetPerimeter() const;
    double GetArea() const;

    // Kind tests on the type without its 2.5D flag.
    bool IsPointMarker() const;
    bool IsLineStringMarker() const;
    bool IsPolygonMarker() const;
    bool IsMultiPoint25Marker() const;
    // Whether the marker has the vertices its kind needs (1 point, 2 line, 4 area, 2 dZ);
    // markers read from other programs' files may lack them, and the writers skip them.
    bool hasVerticesForKind() const;

    // One feature into an OGR layer when the marker has the writer's kind (else tvSuccess,
    // nothing written). epsg 0 writes global coordinates of the active system (rounded to
    // 3 decimals), another code converts x and y into that system; a vertex that fails to
    // convert fails the write, naming the marker.
    TevStatus SaveAsPointOGR(OGRLayer* layer, QString& errInfo, const MarkerWriteContext& ctx, int epsg = 0) const;
    TevStatus SaveAsLineStringOGR(OGRLayer* layer, QString& errInfo, const MarkerWriteContext& ctx,
                                  int epsg = 0) const;
    TevStatus SaveAsPolygonOGR(OGRLayer* layer, QString& errInfo, const MarkerWriteContext& ctx, int epsg = 0) const;
    TevStatus SaveAsMultiPointOGR(OGRLayer* layer, QString& errInfo, const MarkerWriteContext& ctx,
                                  int epsg = 0) const;

    // The marker's block of the marker text format, and its lines of the XYZ list, appended
    // to `out` (Windows-1250, CR LF) when the marker has the writer's kind.
    TevStatus SaveAsPointTXT(QByteArray& out, QString& errInfo, const MarkerWriteContext& ctx) const;
    TevStatus SaveAsLineStringTXT(QByteArray& out, QString& errInfo, const MarkerWriteContext& ctx) const;
    TevStatus SaveAsPolygonTXT(QByteArray& out, QString& errInfo, const MarkerWriteContext& ctx) const;
    TevStatus SaveAsMultiPointTXT(QByteArray& out, QString& errInfo, const MarkerWriteContext& ctx) const;
    TevStatus SaveAsPointXYZ(QByteArray& out, QString& errInfo, const MarkerWriteContext& ctx) const;
    TevStatus SaveAsLineStringXYZ(QByteArray& out, QString& errInfo, const MarkerWriteContext& ctx) const;
    TevStatus SaveAsPolygonXYZ(QByteArray& out, QString& errInfo, const MarkerWriteContext& ctx) const;
    TevStatus SaveAsMultiPointXYZ(QByteArray& out, QString& errInfo, const MarkerWriteContext& ctx) const;

private:
    TevStatus saveOgr(OGRLayer* layer, QString& errInfo, const MarkerWriteContext& ctx, int epsg) const;
    void appendVertexLines(QByteArray& out, const CVector3d& origin, size_t count) const;

    OGRwkbGeometryType m_type = wkbUnknown;
    std::vector<double3> m_coords;
    QString m_name;
    QString m_group;
    bool visible = true;
    unsigned long id = 0;
};

// A relative-height marker from its start and end point (relative coordinates), visible,
// unnamed until the tool names it by the height difference.
class DzMarker : public Marker {
public:
    DzMarker(const CVector3d& startPoint, const CVector3d& endPoint);
};
