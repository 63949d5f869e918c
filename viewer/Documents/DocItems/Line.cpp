/*
 * Keeps an open polyline of global points and draws it as separate segments. DottedLine replaces
 * the drawing and the type name but inherits picking and storage, so a click in a gap between
 * dashes still hits the line.
 */
#include "Documents/DocItems/Line.h"

#include "Common/SettingsTable.h"
#include "RenderingEngine/RenderingEngine.h"
#include "VelkorGeometry/GeometryQSSerializer.h"

#include <QSettings>

void Line::editLastPoint(const CVector3d& point)
{
    if (!points.isEmpty())
        points.last() = point;
}

void Line::removeLastPoint()
{
    if (!points.isEmpty())
        points.removeLast();
}

void Line::render(RenderingEngine& engine, const DocView& view, bool hiResRendering) const
{
    if (!isVisibleForView(view.viewId) || points.size() < 2)
        return;
    QList<CVector3d> vertices;
    // drawLines takes vertex pairs, so an inner point is given twice: three points make four
    // vertices.
    for (int i = 1; i < points.size(); ++i)
        vertices << toRender(points[i - 1], view) << toRender(points[i], view);
    engine.setLineWidth(float(getLineWidth(view, hiResRendering)));
    drawLines(engine, vertices, getLineColor());
}

bool Line::checkHit(const CVector3d& globalCoords, const DocView& view) const
{
    if (!isVisibleForView(view.viewId) || points.size() < 2)
        return false;
    QList<CVector3d> inCamera;
    // One vertex per point here, because the distance is measured along a connected chain and not
    // over pairs.
    for (const CVector3d& p : points)
        inCamera << toCamera(p, view);
    return withinHitTolerance(distanceToPolyline(inCamera, toCamera(globalCoords, view)), view);
}

void Line::writeToSettings(QSettings& qs)
{
    DocItem::writeToSettings(qs);
    qs.beginWriteArray("points", int(points.size()));
    for (int i = 0; i < points.size(); ++i) {
        qs.setArrayIndex(i);
        GeometryQSSerializer::writeVector3d(points[i], "point", qs);
    }
    qs.endArray();
}

void Line::readFromSettings(QSettings& qs)
{
    DocItem::readFromSettings(qs);
    // As many as the file holds, whatever size it claims.
    const int n = SettingsIO::beginReadArray(qs, "points");
    for (int i = 0; i < n; ++i) {
        qs.setArrayIndex(i);
        // An unreadable point becomes the origin and keeps its place in the order. Points are
        // appended to those already there, so the item must be newly created for the result to
        // equal the stored line.
        points.append(GeometryQSSerializer::readVector3d("point", qs).value_or(CVector3d()));
    }
    qs.endArray();
}

QList<CVector3d> DottedLine::dashes(const QList<CVector3d>& v)
{
    QList<CVector3d> out;
    for (int i = 1; i < v.size(); ++i) {
        const CVector3d d = v[i] - v[i - 1];
        const double len = d.GetLength();
        // A zero-length segment has no direction: its one dash lies on its vertex.
        const CVector3d u = len > 0.0 ? d * (1.0 / len) : CVector3d();
        // Dashes start at 0, 2, 4 and so on from the segment's first vertex. A length of 4.5 gives
        // int(3.25) = 3 dashes: 0 to 1, 2 to 3, and 4 to 4.5, the last cut off at the end vertex
        // so that it does not run past the corner.
        const int count = int(len / 2.0 + 1.0);
        for (int j = 0; j < count; ++j) {
            const CVector3d a = v[i - 1] + u * (2.0 * j);
            out << a << (2.0 * j + 1.0 > len ? v[i] : a + u);
        }
    }
    return out;
}

void DottedLine::render(RenderingEngine& engine, const DocView& view, bool hiResRendering) const
{
    if (!isVisibleForView(view.viewId) || points.size() < 2)
        return;
    QList<CVector3d> vertices;
    // Plain vertices, not pairs: dashes() walks the chain itself and returns the pairs.
    for (const CVector3d& p : points)
        vertices << toRender(p, view);
    engine.setLineWidth(float(getLineWidth(view, hiResRendering)));
    drawLines(engine, dashes(vertices), getLineColor());
}
