/*
 * Decides which points fall within a drawn outline, seen along the view's depth. The constructor
 * moves the outline into camera coordinates, cuts it into pieces, sorts the pieces into horizontal
 * bands and, with the help of the bands, classes the cells of a grid as inside, outside or near
 * the outline. A point is turned into camera x and y and looked up in the grid. If its cell is
 * near, or the grid does not cover it or was not built, the crossing count in piecesContain
 * decides.
 */
#include "PointsSelection/ShapeArea.h"

#include "Cameras/Camera.h"
#include "VelkorGeometry/GeometricProc.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

ShapeArea::ShapeArea(const QVector<CVector3d>& points, const Camera& camera, const CVector3d& globalOrigin)
    : globalToCamera(camera.getGlobalToCamera())
{
    requireOrthographic(camera, "ShapeArea");
    // With no points bandStart stays empty, and both tests then reject every point.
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
    // The planes below run along the depth, so the depth chosen for the two corners does not
    // change them.
    const double depth = pointsInCamera.last().m_Z;
    const CVector3d lower = camera.getCameraToGlobal() * CVector3d(minX, minY, depth) + globalOrigin;
    const CVector3d upper = camera.getCameraToGlobal() * CVector3d(maxX, maxY, depth) + globalOrigin;
    const CVector3d x = camera.getXAxis();
    const CVector3d y = camera.getYAxis();
    // lower carries the axes as normals and upper the reversed ones, so the four normals point
    // into the box around the outline.
    boundingPlanes = {CPlane(lower, x), CPlane(lower, y), CPlane(upper, x * -1.0), CPlane(upper, y * -1.0)};
    // The order matters: the bands are built from the pieces, and calcGrid calls piecesContain,
    // which reads the bands.
    calcSegmentsFromPoints();
    calcBands();
    calcGrid();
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
    // Tells whether the next edge starts on a kept stretch. It is carried from edge to edge,
    // because crossings end and begin kept stretches in turn along the whole outline.
    bool evenIntersections = true;
    for (int i = 0; i < n; ++i) {
        const CVector2d& a = edges[i].first;
        const CVector2d& b = edges[i].second;
        // Being keyed by distance, the map also merges crossings at the same distance into one
        // cut.
        std::map<double, CVector2d> cuts; // distance from a, increasing
        if (evenIntersections)
            cuts[0.0] = a;
        const int previous = (i + n - 1) % n;
        const int next = (i + 1) % n;
        for (int j = 0; j < n; ++j) {
            // Neighbouring edges share an end with this one, which must not count as a crossing.
            if (j == i || j == previous || j == next)
                continue;
            CVector2d crossing;
            if (GeometricProc::segmentSegmentIntersection(a, b, edges[j].first, edges[j].second, crossing))
                cuts[(crossing - a).GetLength()] = crossing;
        }
        // An odd count leaves the last stretch open, so b closes it and the next edge starts on a
        // kept one. In a five-pointed star drawn in one stroke an edge holds a, c1, c2 and then b:
        // a-c1 and c2-b are kept, while c1-c2 inside the star is dropped.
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

int ShapeArea::bandOf(double y) const
{
    // Monotonic in y, so a piece is listed in every band from that of its lower end to that
    // of its upper end.
    const double k = (y - bandsMinY) * bandScale;
    const int last = int(bandStart.size()) - 2;
    // The negated comparison also sends a value that is not a number to band 0. With bandsMinY 0,
    // bandScale 2 and 8 bands, y 1.5 gives band 3, and y 9 is held at band 7.
    return !(k > 0.0) ? 0 : k >= double(last) ? last : int(k);
}

// Lays the lists of all bands end to end in one array, in two passes: the first counts the pieces
// of each band, the second puts them in place. The pieces of band k then run from bandStart[k] up
// to, but not including, bandStart[k + 1].
void ShapeArea::calcBands()
{
    if (segmentsInCamera.isEmpty())
        return;
    double minY = std::numeric_limits<double>::max(), maxY = -minY;
    for (const auto& piece : std::as_const(segmentsInCamera)) {
        minY = std::min({minY, piece.first.m_Y, piece.second.m_Y});
        maxY = std::max({maxY, piece.first.m_Y, piece.second.m_Y});
    }
    // About two bands a piece: most bands then hold the two pieces a point really meets.
    const int bands = std::clamp(int(segmentsInCamera.size()) * 2, 1, 4096);
    bandsMinY = minY;
    const double scale = maxY > minY ? bands / (maxY - minY) : 0.0;
    // A flat outline, or one so low that the quotient overflows, gets scale 0, which puts every
    // piece into band 0.
    bandScale = std::isfinite(scale) ? scale : 0.0;
    // bandOf derives the last band from the size of bandStart, so the size must be set before span
    // is used.
    bandStart.assign(size_t(bands) + 1, 0);
    const auto span = [this](const QPair<CVector2d, CVector2d>& piece) {
        const auto [low, high] = std::minmax(piece.first.m_Y, piece.second.m_Y);
        return std::pair(bandOf(low), bandOf(high));
    };
    for (const auto& piece : std::as_const(segmentsInCamera)) {
        const auto [from, to] = span(piece);
        for (int k = from; k <= to; ++k)
            ++bandStart[size_t(k) + 1];
    }
    // The counts were stored one place further on, so a running sum turns them into starts: counts
    // 2, 1, 0 stand as 0, 2, 1, 0 and become 0, 2, 3, 3.
    for (size_t k = 1; k < bandStart.size(); ++k)
        bandStart[k] += bandStart[k - 1];
    bandPieces.resize(size_t(bandStart.back()));
    // The write positions advance in a copy, because piecesContain needs the starts unchanged.
    std::vector<int> filled(bandStart.begin(), bandStart.end() - 1);
    for (const auto& piece : std::as_const(segmentsInCamera)) {
        const auto [from, to] = span(piece);
        for (int k = from; k <= to; ++k)
            bandPieces[size_t(filled[size_t(k)]++)] = {piece.first.m_X, piece.first.m_Y, piece.second.m_X,
                                                       piece.second.m_Y};
    }
}

// Marks as near the cells that a piece touches or almost touches. A cell left unmarked has no
// outline in it, so one test at its centre answers for the whole cell.
void ShapeArea::calcGrid()
{
    if (segmentsInCamera.isEmpty())
        return;
    double minX = std::numeric_limits<double>::max(), maxX = -minX;
    double minY = minX, maxY = maxX;
    for (const auto& piece : std::as_const(segmentsInCamera)) {
        minX = std::min({minX, piece.first.m_X, piece.second.m_X});
        maxX = std::max({maxX, piece.first.m_X, piece.second.m_X});
        minY = std::min({minY, piece.first.m_Y, piece.second.m_Y});
        maxY = std::max({maxY, piece.first.m_Y, piece.second.m_Y});
    }
    const double cellWidth = (maxX - minX) / kGridSize, cellHeight = (maxY - minY) / kGridSize;
    // Points at least this far from every piece are tested exactly alike wherever they lie in
    // a cell: rounding moves neither the pieces' crossings nor a point's cell by that much.
    const double margin = std::max(cellWidth, cellHeight) / 64;
    if (!(cellWidth > 0.0 && cellHeight > 0.0 && std::isfinite(margin)))
        return; // a flat outline: every point takes the test
    gridMinX = minX;
    gridMinY = minY;
    gridScaleX = kGridSize / (maxX - minX);
    gridScaleY = kGridSize / (maxY - minY);
    grid.assign(size_t(kGridSize) * kGridSize, kOutside);
    // The clamp holds the margin within the grid, and also the greatest x, which would otherwise
    // give column kGridSize.
    const auto column = [&](double x) { return std::clamp(int(std::floor((x - minX) / cellWidth)), 0, kGridSize - 1); };
    const auto row = [&](double y) { return std::clamp(int(std::floor((y - minY) / cellHeight)), 0, kGridSize - 1); };
    for (const auto& piece : std::as_const(segmentsInCamera)) {
        const double ax = piece.first.m_X, ay = piece.first.m_Y, bx = piece.second.m_X, by = piece.second.m_Y;
        const auto [low, high] = std::minmax(ay, by);
        for (int r = row(low - margin), last = row(high + margin); r <= last; ++r) {
            // The stretch of the piece within the row's heights, widened by the margin.
            const double y0 = minY + r * cellHeight - margin, y1 = minY + (r + 1) * cellHeight + margin;
            // Shares of the way from a to b; a level piece keeps the full 0 to 1. A piece rising
            // from y 0 to y 10, within heights 2 to 4, gives 0.2 and 0.4.
            double t0 = 0.0, t1 = 1.0;
            if (ay != by) {
                t0 = (y0 - ay) / (by - ay);
                t1 = (y1 - ay) / (by - ay);
                if (t0 > t1)
                    std::swap(t0, t1);
                t0 = std::max(t0, 0.0);
                t1 = std::min(t1, 1.0);
                if (t0 > t1)
                    continue;
            }
            const double x0 = ax + t0 * (bx - ax), x1 = ax + t1 * (bx - ax);
            const auto [left, right] = std::minmax(x0, x1);
            for (int c = column(left - margin), end = column(right + margin); c <= end; ++c)
                grid[size_t(r) * kGridSize + size_t(c)] = kNear;
        }
    }
    for (int r = 0; r < kGridSize; ++r)
        for (int c = 0; c < kGridSize; ++c) {
            unsigned char& cell = grid[size_t(r) * kGridSize + size_t(c)];
            if (cell != kNear)
                cell = piecesContain(minX + (c + 0.5) * cellWidth, minY + (r + 0.5) * cellHeight) ? kInside : kOutside;
        }
}

bool ShapeArea::containsPoint(const float* coords) const
{
    if (bandStart.empty())
        return false;
    // The camera's x and y of the point, as globalToCamera * point computes them.
    const double* m = globalToCamera.m_Matrix;
    const double x = coords[0], y = coords[1], z = coords[2];
    const double px = m[0] * x + m[4] * y + m[8] * z + m[12];
    const double py = m[1] * x + m[5] * y + m[9] * z + m[13];
    if (!grid.empty()) {
        const double gx = (px - gridMinX) * gridScaleX, gy = (py - gridMinY) * gridScaleY;
        // A point on the grid's upper limit gives kGridSize, which is no valid index, so it goes
        // on to the exact test like one outside the grid.
        if (gx >= 0.0 && gy >= 0.0 && gx < kGridSize && gy < kGridSize) {
            const unsigned char cell = grid[size_t(gy) * kGridSize + size_t(gx)];
            if (cell != kNear)
                return cell == kInside;
        }
    }
    return piecesContain(px, py);
}

int ShapeArea::keepContained(const float* coords, int* places, int n) const
{
    if (bandStart.empty())
        return 0;
    if (grid.empty())
        return SelectionArea::keepContained(coords, places, n);
    // containsPoint, without a call a point.
    const double* m = globalToCamera.m_Matrix;
    const unsigned char* cells = grid.data();
    int kept = 0;
    for (int j = 0; j < n; ++j) {
        const int i = places[j];
        const double x = coords[3 * i], y = coords[3 * i + 1], z = coords[3 * i + 2];
        const double px = m[0] * x + m[4] * y + m[8] * z + m[12];
        const double py = m[1] * x + m[5] * y + m[9] * z + m[13];
        const double gx = (px - gridMinX) * gridScaleX, gy = (py - gridMinY) * gridScaleY;
        // Preset to near, so that a point off the grid reaches piecesContain, just as in
        // containsPoint. The two methods must agree on every point.
        unsigned char cell = kNear;
        if (gx >= 0.0 && gy >= 0.0 && gx < kGridSize && gy < kGridSize)
            cell = cells[size_t(gy) * kGridSize + size_t(gx)];
        if (cell == kNear ? piecesContain(px, py) : cell == kInside)
            places[kept++] = i;
    }
    return kept;
}

// Counts the pieces to the right of the point at its height; an odd number means inside. In a
// square from 0 to 2 both ways, (1, 1) has only the side at x 2 to its right and is inside, while
// (3, 1) has none and is outside.
bool ShapeArea::piecesContain(double px, double py) const
{
    // Only a piece with one end above py and the other not can be crossed.
    if (!(py >= bandsMinY))
        return false;
    // A height above the outline gets the last band, where no piece has an end above py, so the
    // answer is false.
    const int band = bandOf(py);
    bool inside = false;
    for (int i = bandStart[size_t(band)], end = bandStart[size_t(band) + 1]; i < end; ++i) {
        // An end exactly at py counts as not above it, so an outline passing upward through a
        // corner is crossed once there, not twice. The same condition rules out level pieces,
        // whose equal heights would make the divisor zero.
        const Piece& p = bandPieces[size_t(i)];
        if ((p.by > py) != (p.ay > py) && px < (p.ax - p.bx) * (py - p.by) / (p.ay - p.by) + p.bx)
            inside = !inside;
    }
    return inside;
}
