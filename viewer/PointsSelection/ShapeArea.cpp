#include "PointsSelection/ShapeArea.h"

#include "Cameras/Camera.h"
#include "VelkorGeometry/GeometricProc.h"

#include <limits>
#include <map>

ShapeArea::ShapeArea(const QVector<CVector3d>& points, const Camera& camera, const CVector3d& globalOrigin)
    : globalToCamera(camera.getGlobalToCamera())
{
    requireOrthographic(camera, "ShapeArea");
    if (points.isEmpty())
        return;
    double minX = std::numeric_limits<double>::max(), minY = minX;
    double maxX = -minX, maxY = -minX;
    for (const CVector3d& p : points) {
        const CVector3d c = globalToCamera * p;
        pointsInCamera.append(c);
        minX = std::min(minX, c.m_X);
        minY = std::min(minY, c.m_Y);
        maxX = std::max(maxX, c.m_X);
        maxY = std::max(maxY, c.m_Y);
    }
    const double depth = pointsInCamera.last().m_Z;
    const CVector3d lower = camera.getCameraToGlobal() * CVector3d(minX, minY, depth) + globalOrigin;
    const CVector3d upper = camera.getCameraToGlobal() * CVector3d(maxX, maxY, depth) + globalOrigin;
    const CVector3d x = camera.getXAxis();
    const CVector3d y = camera.getYAxis();
    boundingPlanes = {CPlane(lower, x), CPlane(lower, y), CPlane(upper, x * -1.0), CPlane(upper, y * -1.0)};
    calcSegmentsFromPoints();
}

void ShapeArea::calcSegmentsFromPoints()
{
    const int n = pointsInCamera.size();
    if (n < 2)
        return;
    QVector<QPair<CVector2d, CVector2d>> edges;
    edges.reserve(n);
    for (int i = 0; i < n; ++i) {
        const CVector3d& a = pointsInCamera[i];
        const CVector3d& b = pointsInCamera[(i + 1) % n];
        edges.append({CVector2d(a.m_X, a.m_Y), CVector2d(b.m_X, b.m_Y)});
    }
    bool evenIntersections = true;
    for (int i = 0; i < n; ++i) {
        const CVector2d& a = edges[i].first;
        const CVector2d& b = edges[i].second;
        std::map<double, CVector2d> cuts; // distance from a, increasing
        if (evenIntersections)
            cuts[0.0] = a;
        const int previous = (i + n - 1) % n;
        const int next = (i + 1) % n;
        for (int j = 0; j < n; ++j) {
            if (j == i || j == previous || j == next)
                continue;
            CVector2d crossing;
            if (GeometricProc::segmentSegmentIntersection(a, b, edges[j].first, edges[j].second, crossing))
                cuts[(crossing - a).GetLength()] = crossing;
        }
        evenIntersections = cuts.size() % 2 == 1;
        if (evenIntersections)
            cuts[(b - a).GetLength()] = b;
        for (auto it = cuts.begin(); it != cuts.end();) {
            const CVector2d from = it->second;
            if (++it == cuts.end())
                break; // only when a crossing falls on an edge's end twice over
            segmentsInCamera.append({from, it->second});
            ++it;
        }
    }
}

bool ShapeArea::containsPoint(const float* coords) const
{
    const CVector3d c = globalToCamera * CVector3d(coords[0], coords[1], coords[2]);
    const double px = c.m_X, py = c.m_Y;
    bool inside = false;
    for (const auto& piece : segmentsInCamera) {
        const CVector2d& a = piece.first;
        const CVector2d& b = piece.second;
        if ((b.m_Y > py) != (a.m_Y > py) && px < (a.m_X - b.m_X) * (py - b.m_Y) / (a.m_Y - b.m_Y) + b.m_X)
            inside = !inside;
    }
    return inside;
}
