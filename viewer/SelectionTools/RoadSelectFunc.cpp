/*
 * Builds a corridor piece by piece and hands its outline to the area editor as a polygon. The
 * modes run from the shoulder line through the width to the middle points. points1 and points2 are
 * the edges, left and right of the travel direction once the width is clicked; points0 holds the
 * two start corners, then the centre line, whose last point follows the pointer; widths holds one
 * full width per centre vertex after the first. Clicks and backspace change these lists together,
 * because mirrorPoint() pairs their last entries.
 */
#include "SelectionTools/RoadSelectFunc.h"

#include "FunctionStack/IAreaEditor.h"
#include "PointsSelection/ShapeArea.h"
#include "VelkorGeometry/CVector2d.h"
#include "VelkorGeometry/GeometricProc.h"

#include <algorithm>
#include <cmath>

namespace {
// An angle of about 5.7 degrees: pieces closer in direction than that keep their end point, as
// their crossing could lie far away.
constexpr double kStraightOn = 0.995; // cosine under which two edge pieces get a crossing joint

double planarLength(const CVector3d& a, const CVector3d& b)
{
    return std::hypot(b.m_X - a.m_X, b.m_Y - a.m_Y);
}
} // namespace

RoadSelectFunc::RoadSelectFunc(FunctionContext& context) : SelectionFunction(context, classificationRoadFunctionId)
{
    showFunctionName(tr("Corridor"));
    setMode(DefineFirstShoulderPoint);
}

void RoadSelectFunc::setMode(Mode newMode)
{
    mode = newMode;
    switch (mode) {
    case DefineFirstShoulderPoint: statusMessage(tr("Select first shoulder point")); break;
    case DefineSecondShoulderPoint:
        statusMessage(tr("Select second shoulder point, Backspace to undo selection"));
        break;
    case DefineWidth: statusMessage(tr("Define width, Backspace to undo selection")); break;
    case DefineNextMidPoint:
        statusMessage(tr("Select next middle point, Backspace to undo selection, RMB to execute"));
        break;
    }
}

void RoadSelectFunc::clearAll()
{
    points0.clear();
    points1.clear();
    points2.clear();
    widths.clear();
}

bool RoadSelectFunc::isLeft(const CVector3d& a, const CVector3d& b, const CVector3d& c)
{
    return (b.m_X - a.m_X) * (c.m_Y - a.m_Y) - (b.m_Y - a.m_Y) * (c.m_X - a.m_X) > 0.0;
}

// Shifts each end sideways by its own width: positive goes right of a to b, negative left. From
// (0,0) to (10,0), widths of 3 give (0,-3) and (10,-3). The ends must differ in plan, or the
// division by l yields no numbers.
QVector<CVector3d> RoadSelectFunc::parallelPoints(const CVector3d& a, const CVector3d& b, double aWidth, double bWidth)
{
    const double l = planarLength(a, b);
    const double nx = (b.m_Y - a.m_Y) / l;
    const double ny = (a.m_X - b.m_X) / l;
    return {CVector3d(a.m_X + aWidth * nx, a.m_Y + aWidth * ny, a.m_Z),
            CVector3d(b.m_X + bWidth * nx, b.m_Y + bWidth * ny, a.m_Z)};
}

// Finds where the line of edge p-q meets that of the new edge s0-s1, and falls back to q when a
// piece has no length, both run nearly the same way or no crossing is found. For p (0,0), q
// (10,0), s0 (8,-2) and s1 (8,8) it returns (8,0).
CVector3d RoadSelectFunc::joint(const CVector3d& p, const CVector3d& q, const CVector3d& s0, const CVector3d& s1)
{
    const double l1 = planarLength(p, q);
    const double l2 = planarLength(s0, s1);
    if (!(l1 > 0.0) || !(l2 > 0.0))
        return q;
    const CVector2d d1((q.m_X - p.m_X) / l1, (q.m_Y - p.m_Y) / l1);
    const CVector2d d2((s1.m_X - s0.m_X) / l2, (s1.m_Y - s0.m_Y) / l2);
    if (d1.m_X * d2.m_X + d1.m_Y * d2.m_Y > kStraightOn)
        return q;
    CVector2d crossing;
    if (!GeometricProc::LineLineIntersection(CVector2d(q.m_X, q.m_Y), d1, CVector2d(s1.m_X, s1.m_Y), d2, &crossing))
        return q;
    return CVector3d(crossing.m_X, crossing.m_Y, q.m_Z);
}

// Returns a copy of one edge extended along the last centre piece, so render() can preview it
// without changing state. With a width of 4 and centre points (0,-2), (10,-2), (10,8), the left
// edge (0,0), (10,0) becomes (0,0), (8,0), (8,8).
QVector<CVector3d> RoadSelectFunc::mirrorPoint(bool isAbove) const
{
    QVector<CVector3d> edge = isAbove ? points1 : points2;
    const int n = int(points0.size());
    const int m = int(widths.size());
    const CVector3d& c0 = points0[n - 2];
    const CVector3d& c1 = points0[n - 1];
    const double w1 = widths[m - 1];
    double sign = isAbove ? -1.0 : 1.0;
    if (!isLeft(points0[0], points0[1], points0[3]))
        sign = -sign;
    // Happens when backspace() returns to the first piece: there is no earlier piece to join, so
    // only the far corner is rebuilt.
    if (edge.size() == 1) {
        edge.append(parallelPoints(c0, c1, 0.0, sign * w1 / 2.0)[1]);
        return edge;
    }
    const double w0 = widths[m - 2];
    const QVector<CVector3d> s = parallelPoints(c0, c1, sign * w0 / 2.0, sign * w1 / 2.0);
    const CVector3d j = joint(edge[edge.size() - 2], edge.last(), s[0], s[1]);
    edge.last() = CVector3d(j.m_X, j.m_Y, edge.last().m_Z);
    edge.append(s[1]);
    return edge;
}

bool RoadSelectFunc::canAddMirrorPoints(bool isAbove) const
{
    const QVector<CVector3d>& edge = isAbove ? points1 : points2;
    const int n = int(points0.size());
    const int m = int(widths.size());
    if (n < 2 || m < 2)
        return false;
    const CVector3d& c0 = points0[n - 2];
    const CVector3d& c1 = points0[n - 1];
    // A piece of no length has no direction: its edges would be no numbers.
    if (!(planarLength(c0, c1) > 0.0))
        return false;
    if (edge.size() < 2)
        return true;
    const double sign = isAbove ? -1.0 : 1.0;
    const QVector<CVector3d> s = parallelPoints(c0, c1, sign * widths[m - 2] / 2.0, sign * widths[m - 1] / 2.0);
    const CVector3d& p = edge[edge.size() - 2];
    const CVector3d& q = edge.last();
    const CVector3d j = joint(p, q, s[0], s[1]);
    // The joint must lie on this edge's own side of the line from the previous edge vertex to the
    // centre vertex; otherwise the piece is refused.
    if (isLeft(p, c0, j) != isAbove)
        return false;
    return isLeft(p, q, s[1]) == isAbove || isLeft(q, c0, s[1]) == isAbove
           || (n >= 3 && isLeft(c0, points0[n - 3], c1) == isAbove);
}

bool RoadSelectFunc::dataPointBegin(const FunctionParams& params)
{
    if (refuseClick(params, mode == DefineFirstShoulderPoint))
        return false;
    const CVector3d& c = params.stableGlobalCoords;
    switch (mode) {
    case DefineFirstShoulderPoint:
        points1 = {c, c};
        setMode(DefineSecondShoulderPoint);
        break;
    case DefineSecondShoulderPoint: {
        const CVector3d a = points1[0];
        // A shoulder line of no length has no side to pull the width to.
        if (!(planarLength(a, c) > 0.0))
            return false;
        points1[1] = c;
        points2 = {a, c};
        points0 = {a, a, a, c};
        widths = {0.0};
        setMode(DefineWidth);
        break;
    }
    case DefineWidth:
        // A negative width means the pointer was left of the shoulder line. Swapping the edges and
        // the start corners makes points1 the left edge, which the signs in canAddMirrorPoints()
        // rely on.
        if (widths.last() < 0.0) {
            widths.last() = -widths.last();
            std::swap(points1, points2);
            std::swap(points0[0], points0[1]);
        }
        widths.append(widths.last());
        points0.append(points0.last());
        setMode(DefineNextMidPoint);
        break;
    case DefineNextMidPoint:
        if (!canAddHere())
            return false;
        points1 = mirrorPoint(true);
        points2 = mirrorPoint(false);
        points0.append(c);
        widths.append(widths.last());
        break;
    }
    return true;
}

bool RoadSelectFunc::dynamicUpdate(const FunctionParams& params)
{
    const CVector3d& c = params.stableGlobalCoords;
    switch (mode) {
    case DefineFirstShoulderPoint: return false;
    case DefineSecondShoulderPoint: points1.last() = c; break;
    case DefineWidth: {
        const CVector3d& a = points1[0];
        const CVector3d& b = points1[1];
        const double cross = (b.m_X - a.m_X) * (c.m_Y - a.m_Y) - (b.m_Y - a.m_Y) * (c.m_X - a.m_X);
        // Full width between the edges; negative while the cursor is left of a to b.
        const double w = -cross / planarLength(a, b);
        widths.last() = w;
        const QVector<CVector3d> p = parallelPoints(a, b, w, w);
        points2.first() = p[0];
        points2.last() = p[1];
        points0[1] = points2.first();
        points0[2] = (points1.first() + points2.first()) * 0.5;
        points0[3] = (points1.last() + points2.last()) * 0.5;
        break;
    }
    case DefineNextMidPoint:
        // From the right press on, the last centre point is a fixed vertex and must not follow the
        // pointer.
        if (!finishing)
            points0.last() = c;
        break;
    }
    return true;
}

bool RoadSelectFunc::wheel(int delta)
{
    if (mode != DefineNextMidPoint || widths.size() < 2)
        return false;
    // A delta of 120 adds 1 to the width at the moving end. The result stays between a quarter and
    // twice the width before it: 2 to 16 after a width of 8.
    const double before = widths[widths.size() - 2];
    widths.last() = std::clamp(widths.last() + delta / 120.0, before / 4.0, 2.0 * before);
    return true;
}

bool RoadSelectFunc::backspace()
{
    switch (mode) {
    case DefineFirstShoulderPoint: break;
    case DefineSecondShoulderPoint:
        points1.clear();
        setMode(DefineFirstShoulderPoint);
        break;
    case DefineWidth:
        points0.clear();
        points2.clear();
        widths.clear();
        setMode(DefineSecondShoulderPoint);
        break;
    case DefineNextMidPoint:
        if (points0.size() == 5) {
            points0.removeLast();
            widths.removeLast();
            setMode(DefineWidth);
            break;
        }
        {
            const CVector3d moving = points0.last();
            // Two entries go because the last click also moved the edge vertex before its own to
            // the joint. mirrorPoint() then rebuilds that vertex as the plain end of the piece
            // that is now last.
            for (int i = 0; i < 2; ++i) {
                points0.removeLast();
                points1.removeLast();
                points2.removeLast();
                widths.removeLast();
            }
            points1 = mirrorPoint(true);
            points2 = mirrorPoint(false);
            points0.append(moving);
            widths.append(widths.last());
        }
        break;
    }
    return true;
}

bool RoadSelectFunc::breakPointBegin(const FunctionParams&)
{
    if (mode == DefineNextMidPoint && !finishing) {
        // The unclicked moving point goes, and both edges are led to the end of the centre line,
        // which draws the closing line. The release takes the two extra points off each edge
        // again.
        points0.removeLast();
        const CVector3d last = points0.last();
        points1 << last << last;
        points2 << last << last;
    }
    finishing = true;
    return true;
}

bool RoadSelectFunc::breakPointEnd(const FunctionParams& params)
{
    const bool pressed = finishing;
    finishing = false;
    switch (mode) {
    case DefineNextMidPoint: {
        // Without the press the extra points were never added, and the cut below would take real
        // corners.
        if (!pressed)
            return true;
        points1.resize(points1.size() - 2);
        points2.resize(points2.size() - 2);
        // Runs along one edge and back along the other: points2 A, B and points1 C, D give the
        // ring A, B, D, C.
        QVector<CVector3d> outline = points2;
        for (auto it = points1.crbegin(); it != points1.crend(); ++it)
            outline.append(*it);
        clearAll();
        setMode(DefineFirstShoulderPoint);
        execute(params, [&](int viewId) {
            const ShapeArea area(outline, params.view->getCamera(), context.getGlobalOrigin());
            context.getAreaEditor().executeCurrentFunction(viewId, area);
        });
        break;
    }
    case DefineFirstShoulderPoint: endTool(); break;
    default:
        clearAll();
        setMode(DefineFirstShoulderPoint);
        break;
    }
    return true;
}

void RoadSelectFunc::render(RenderingEngine& engine, const FunctionParams&)
{
    const bool canAdd = canAddHere();
    const QColor yellow(Qt::yellow);
    const QColor last = canAdd || finishing || mode != DefineNextMidPoint ? yellow : QColor(Qt::red);
    QVector<Segment> lines;
    if (points0.size() >= 2) {
        lines.append({points0[0], points0[1], yellow});
        // The centre line starts at index 2; the two points before it are the cross line at the
        // start. The last dashed piece turns red where a click would be refused.
        for (int i = 3; i < points0.size(); ++i)
            appendDashes(lines, points0[i - 1], points0[i], 2.0, i == points0.size() - 1 ? last : yellow);
    }
    const QVector<CVector3d> first = canAdd ? mirrorPoint(true) : points1;
    const QVector<CVector3d> second = canAdd ? mirrorPoint(false) : points2;
    for (const QVector<CVector3d>* edge : {&first, &second})
        for (int i = 1; i < edge->size(); ++i)
            lines.append({(*edge)[i - 1], (*edge)[i], yellow});
    drawSegments(engine, lines);
}
