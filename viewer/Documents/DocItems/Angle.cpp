/*
 * Turns picked points into the stored geometry of an angle mark, then draws, hit-tests and saves
 * that geometry. A segment stage has to run first, because the radius and text stages return early
 * until linePoints holds four points. The segment and radius stages measure in camera coordinates
 * and hand layArc a frame in render coordinates to sample the arc. Segments, label point and the
 * three named shoulder points are kept in global coordinates, while shoulderPoints stays in render
 * coordinates. Calculations run in radians; angleValue and textRotation are degrees.
 */
#include "Documents/DocItems/Angle.h"

#include "Cameras/Camera.h"
#include "Common/SettingsTable.h"
#include "RenderingEngine/RenderingEngine.h"
#include "VelkorGeometry/CVector2d.h"
#include "VelkorGeometry/GeometricProc.h"
#include "VelkorGeometry/GeometryQSSerializer.h"

#include <QSettings>

#include <algorithm>
#include <cmath>

namespace {
// Both ignore z, so the angles built on them are those seen in the camera plane, whatever the
// depth of the points. atan2(det2(a, b), dot2(a, b)) is the signed turn from a to b: a = (1, 0)
// and b = (0, 1) give 1 and 0, so +90 degrees.
double dot2(const CVector3d& a, const CVector3d& b) { return a.m_X * b.m_X + a.m_Y * b.m_Y; }
double det2(const CVector3d& a, const CVector3d& b) { return a.m_X * b.m_Y - a.m_Y * b.m_X; }
CVector3d flat(const CVector3d& v) { return CVector3d(v.m_X, v.m_Y, 0.0); }
// A vector of length zero comes back as a default vector instead of being divided by zero;
// arcFrame tests for that case.
CVector3d unit(const CVector3d& v)
{
    const double l = v.GetLength();
    return l > 0.0 ? v * (1.0 / l) : CVector3d();
}
double degrees(double radians) { return radians * 180.0 / M_PI; }

void writePoints(QSettings& qs, const QString& name, const QList<CVector3d>& points)
{
    qs.beginWriteArray(name, int(points.size()));
    for (int i = 0; i < points.size(); ++i) {
        qs.setArrayIndex(i);
        GeometryQSSerializer::writeVector3d(points[i], "point", qs);
    }
    qs.endArray();
}

// Appends to the list, so it must be empty beforehand for the result to match what was stored. An
// unreadable point becomes a default one rather than being skipped, which keeps the later points
// at their index; linePoints depends on that order.
void readPoints(QSettings& qs, const QString& name, QList<CVector3d>& points)
{
    // As many as the file holds, whatever size it claims.
    const int n = SettingsIO::beginReadArray(qs, name);
    for (int i = 0; i < n; ++i) {
        qs.setArrayIndex(i);
        points.append(GeometryQSSerializer::readVector3d("point", qs).value_or(CVector3d()));
    }
    qs.endArray();
}
} // namespace

CVector3d Angle::ArcFrame::at(double r, double angle) const
{
    return origin + x * (r * std::cos(angle)) + y * (r * std::sin(angle));
}

// The x axis runs along the arm where the arc starts, so angle 0 lies on that arm. The y axis is
// perpendicular to both x and the viewing axis, which makes the arc turn as seen in this view.
// Coinciding points give no direction, and the camera's x axis stands in.
Angle::ArcFrame Angle::arcFrame(const CVector3d& origin, const CVector3d& toward, const DocView& view) const
{
    ArcFrame m;
    m.origin = origin;
    m.x = unit(toward - origin);
    if (m.x.GetLength() == 0.0)
        m.x = view.camera->getXAxis();
    const CVector3d z = unit(view.camera->getZAxis()) * -1.0;
    m.y = m.x.CrossProduct(z);
    return m;
}

// A chord c on radius r spans 2 asin(c / 2r). With a marker scale of 1 and r = 3, half is 1.5 / 6
// = 0.25 and the result is about 0.505 rad, or 29 degrees. The cap at 1 keeps asin within its
// domain.
double Angle::arrowChordAngle(double r) const
{
    // Below 0.75 s no chord of 1.5 s fits: half a turn is the step then.
    const double half = r > 0.0 ? 1.5 * markerScale() / (2.0 * r) : 1.0;
    return 2.0 * std::asin(std::min(1.0, half));
}

// Samples the arc from angle 0 to sweep, whose sign gives the direction; 20 steps store 21 points,
// both ends included. The first shoulder point is the far end, the second the middle and the third
// the start. With setTextPoint the label moves to the middle too.
void Angle::layArc(const ArcFrame& m, double r, double sweep, int steps, const DocView& view, bool setTextPoint)
{
    steps = std::max(1, steps);
    shoulderPoints.clear();
    for (int i = 0; i <= steps; ++i)
        shoulderPoints << m.at(r, sweep * i / steps);
    const IDocCoords& c = coordsOf();
    firstPointShoulder = c.globalFromRender(m.at(r, sweep), view);
    secondPointShoulder = c.globalFromRender(m.at(r, sweep / 2.0), view);
    thirdPointShoulder = c.globalFromRender(m.at(r, 0.0), view);
    if (setTextPoint)
        textPoint = secondPointShoulder;
}

void Angle::edit(const QList<CVector3d>& p, const DocView& view)
{
    if (p.size() < 3)
        return;
    // The vertex p[1] fills both inner places, and editRadiusPoint recognises this form by their
    // equality.
    linePoints = {p[2], p[1], p[1], p[0]};
    const CVector3d c0 = toCamera(p[0], view), c1 = toCamera(p[1], view), c2 = toCamera(p[2], view);
    const CVector3d a = c2 - c1, b = c1 - c0;
    // A quarter of the shorter arm keeps the first arc inside both: arms of 8 and 4 give a radius
    // of 1.
    const double r = std::min(a.GetLength(), b.GetLength()) / 4.0;
    radiusLenght = r;
    // b points into the vertex and a out of it, so phi is the deviation from a straight line and
    // the angle is 180 - phi. With the vertex at (0, 0), p[0] at (1, 0) and p[2] at (0, 1), phi is
    // 90 and the value 90; with p[2] at (0, -1), phi is -90 and the value 270.
    const double phi = std::atan2(det2(a, b), dot2(a, b));
    angleValue = bowPosition == AngleUncompact ? 180.0 + degrees(phi) : 180.0 - degrees(phi);
    const IDocCoords& c = coordsOf();
    const ArcFrame m = arcFrame(toRender(c.globalFromCamera(c1, view), view),
                                toRender(c.globalFromCamera(c0, view), view), view);
    const double sweep = bowPosition == AngleUncompact ? std::atan2(-det2(a, b), dot2(a, b)) - M_PI : M_PI - phi;
    layArc(m, r, sweep, 100, view, true);
    const double beta = arrowChordAngle(r);
    // Must follow layArc, which has just set this point to the middle of the arc. The label keeps
    // that middle; only the shoulder point moves to one chord from the start.
    secondPointShoulder = c.globalFromRender(m.at(r, beta), view);
}

// Points 0 and 1 are the first vector, 2 and 3 the second, each from start to end. linePoints puts
// the two starts in the middle, so both directions can later be read from an inner point outwards.
// The arc is centred on the first vector's start, and the value is unsigned, from 0 to 180.
void Angle::editTwoVectors(const QList<CVector3d>& p, const DocView& view)
{
    if (p.size() < 4 || !isVisibleForView(view.viewId))
        return;
    linePoints = {p[1], p[0], p[2], p[3]};
    const CVector3d c0 = flat(toCamera(p[0], view)), c1 = flat(toCamera(p[1], view));
    const CVector3d c2 = flat(toCamera(p[2], view)), c3 = flat(toCamera(p[3], view));
    const CVector3d a = c3 - c2, b = c1 - c0;
    const double shoulder = std::min(a.GetLength(), b.GetLength());
    const double phi = std::atan2(det2(a, b), dot2(a, b));
    angleValue = std::fabs(degrees(phi));
    const ArcFrame m = arcFrame(toRender(p[0], view), toRender(p[1], view), view);
    // A second vector without length has no direction to sweep to, so the arc and label stay as
    // they were, while the segments and value are already updated.
    if (p[3] == p[2])
        return;
    const double sweep = c0.m_X < c1.m_X ? std::atan2(-det2(a, b), dot2(a, b)) : -phi;
    layArc(m, shoulder / 4.0, sweep, 20, view, true);
}

// Shared by the horizontal and vertical forms: p[0] is the vertex and p[1] the end of the measured
// line. p[2] must be present but only holds a place, since the reference end computed below
// overwrites it.
void Angle::editAgainstAxis(const QList<CVector3d>& p, const DocView& view, bool horizontal)
{
    if (p.size() < 3 || !isVisibleForView(view.viewId))
        return;
    linePoints = horizontal ? QList<CVector3d>{p[2], p[0], p[0], p[1]} : QList<CVector3d>{p[1], p[0], p[0], p[2]};
    const CVector3d d = flat(toCamera(p[1], view)) - flat(toCamera(p[0], view));
    const double len = d.GetLength();
    // Signed turn from the camera's x axis or y axis to the line. A direction of (3, 4) gives
    // about 53.13 degrees against the horizontal and -36.87 against the vertical.
    angleValue = degrees(horizontal ? std::atan2(d.m_Y, d.m_X) : std::atan2(-d.m_X, d.m_Y));
    // The reference line is 1.2 times the arc's radius, so it reaches a little past the arc: a
    // measured length of 5 gives a radius of 1.25 and a reference of 1.5.
    const CVector3d shift = horizontal ? CVector3d(len * 1.2 / 4.0, 0, 0) : CVector3d(0, len * 1.2 / 4.0, 0);
    const CVector3d reference = fromCamera(toCamera(linePoints[2], view) + shift, view);
    if (horizontal)
        linePoints[0] = reference;
    else
        linePoints[3] = reference;
    // The frame's x axis lies on the measured line, so the sweep is the negated value: it turns
    // back from the line to the axis.
    const ArcFrame m = arcFrame(toRender(p[0], view), toRender(p[1], view), view);
    layArc(m, len / 4.0, -angleValue * M_PI / 180.0, 20, view, true);
}

void Angle::editHorizontalMeasure(const QList<CVector3d>& p, const DocView& view)
{
    editAgainstAxis(p, view, true);
}

void Angle::editVerticalMeasure(const QList<CVector3d>& p, const DocView& view)
{
    editAgainstAxis(p, view, false);
}

// The inner angle is chosen when the pointer lies between the arms: on the same side of r0 as r1,
// and closer in direction to r0 than r1 is. With arms at 0 and 90 degrees, a pointer at 45 gives
// the inner angle; 135 fails the dot product test and -45 the side test, so both give the outer
// one. r0 and r1 go back to the caller for arcThroughRadius.
void Angle::chooseBow(const CVector3d& q, const CVector3d& centre, const DocView& view, CVector3d& r0,
                      CVector3d& r1)
{
    const CVector3d rho = unit(q - centre);
    r0 = unit(toCamera(linePoints[0], view) - centre);
    r1 = unit(toCamera(linePoints[3], view) - centre);
    const double z1 = r0.CrossProduct(r1).m_Z, z2 = r0.CrossProduct(rho).m_Z;
    const bool sameSide = (z1 > 0.0) == (z2 > 0.0);
    bowPosition = r0.DotProduct(r1) < r0.DotProduct(rho) && sameSide ? AngleCompact
                                                                                                : AngleUncompact;
}

void Angle::arcThroughRadius(const CVector3d& centre, double r, const CVector3d& r0, const CVector3d& r1,
                             const CVector3d& xToward, const DocView& view, bool middleShoulder)
{
    // Rounding can push the dot product of two unit vectors just past 1, where acos would return
    // NaN.
    double theta = std::acos(std::clamp(r0.DotProduct(r1), -1.0, 1.0));
    if (bowPosition == AngleUncompact)
        theta = 2.0 * M_PI - theta;
    angleValue = degrees(theta);
    radiusLenght = r;
    const CVector3d origin = toRender(fromCamera(centre, view), view);
    ArcFrame m = arcFrame(origin, xToward, view);
    // Turns y towards the second arm, so a positive sweep crosses the inner angle and a negative
    // one goes round the outside.
    if ((toRender(linePoints[3], view) - origin).DotProduct(m.y) < 0.0)
        m.y = m.y * -1.0;
    const double beta = arrowChordAngle(r);
    // A zero angle or a tiny radius still draws one straight chord.
    const int n = std::max(1, int(std::ceil(theta / beta)));
    // Equal steps that end exactly on the second arm. With 29 degrees per chord, an inner angle of
    // 90 takes 4 steps of 22.5, and its outer angle of 270 takes 10 steps of -27.
    const double delta = (bowPosition == AngleUncompact ? -theta : theta) / n;
    const CVector3d keptText = textPoint;
    layArc(m, r, delta * n, n, view, false);
    textPoint = keptText;
    const IDocCoords& c = coordsOf();
    firstPointShoulder = c.globalFromRender(m.at(r, theta), view);
    secondPointShoulder = c.globalFromRender(m.at(r, theta / 2.0), view);
    thirdPointShoulder = c.globalFromRender(m.at(r, 0.0), view);
    if (!middleShoulder)
        secondPointShoulder = c.globalFromRender(m.at(r, beta), view);
}

void Angle::editRadiusPoint(const CVector3d& radiusPoint, const DocView& view)
{
    if (!isComplete() || !isVisibleForView(view.viewId))
        return;
    const CVector3d q = toCamera(radiusPoint, view);
    CVector3d centre;
    // Segments with a common inner point have their centre there; otherwise it is where their
    // lines, extended in the camera plane, cross.
    if (linePoints[1] == linePoints[2]) {
        centre = toCamera(linePoints[1], view);
    } else {
        CVector3d p[4];
        for (int i = 0; i < 4; ++i)
            p[i] = flat(toCamera(linePoints[i], view));
        const CVector3d d1 = p[0] - p[1], d2 = p[3] - p[2];
        // Directions within about a quarter of a degree of each other would cross very far away or
        // not at all, so the item is left unchanged.
        if (unit(d1).DotProduct(unit(d2)) > 0.99999)
            return;
        CVector2d crossing;
        if (!GeometricProc::LineLineIntersection(CVector2d(p[1].m_X, p[1].m_Y), CVector2d(d1.m_X, d1.m_Y),
                                                 CVector2d(p[2].m_X, p[2].m_Y), CVector2d(d2.m_X, d2.m_Y), &crossing))
            return; // opposite vectors meet nowhere
        centre = CVector3d(crossing.m_X, crossing.m_Y, toCamera(linePoints[1], view).m_Z);
    }
    CVector3d r0, r1;
    chooseBow(q, centre, view, r0, r1);
    const double r = std::min({(toCamera(linePoints[3], view) - toCamera(linePoints[1], view)).GetLength(),
                               (toCamera(linePoints[1], view) - toCamera(linePoints[0], view)).GetLength(),
                               (q - centre).GetLength()});
    arcThroughRadius(centre, r, r0, r1, toRender(linePoints[0], view), view, false);
}

// Radius stage for both axis forms. Only the length of the reference line changes here, not its
// direction, so the arms found by chooseBow stay valid after linePoints is updated.
void Angle::editAxisRadius(const CVector3d& radiusPoint, const DocView& view, bool horizontal)
{
    if (!isComplete() || !isVisibleForView(view.viewId))
        return;
    const CVector3d q = toCamera(radiusPoint, view);
    const CVector3d centre = toCamera(linePoints[1], view);
    CVector3d r0, r1;
    chooseBow(q, centre, view, r0, r1);
    const double measured = horizontal ? (toCamera(linePoints[3], view) - centre).GetLength()
                                       : (centre - toCamera(linePoints[0], view)).GetLength();
    // The arc follows the pointer up to the end of the measured line. The small lower limit keeps
    // the reference line from collapsing onto the vertex, which would leave the next chooseBow
    // call without a direction for it.
    const double r = std::max(std::min(measured, (q - centre).GetLength()), horizontal ? 0.000001 : 0.00001);
    const CVector3d xToward = toRender(linePoints[0], view);
    const CVector3d shift = horizontal ? CVector3d(r * 1.2, 0, 0) : CVector3d(0, r * 1.2, 0);
    const CVector3d reference = fromCamera(toCamera(linePoints[2], view) + shift, view);
    if (horizontal)
        linePoints[0] = reference;
    else
        linePoints[3] = reference;
    arcThroughRadius(centre, r, r0, r1, xToward, view, true);
}

void Angle::editHorizontalRadius(const CVector3d& radiusPoint, const DocView& view)
{
    editAxisRadius(radiusPoint, view, true);
}

void Angle::editVerticalRadius(const CVector3d& radiusPoint, const DocView& view)
{
    editAxisRadius(radiusPoint, view, false);
}

// The label is turned to lie along the ray from the vertex to the pointer: a pointer at 45 degrees
// gives a rotation of -45. prepareTextToPrint makes it upright later, so the stored value is the
// raw one.
void Angle::editTextPoint(const CVector3d& point, const DocView& view)
{
    if (!isComplete() || !isVisibleForView(view.viewId))
        return;
    const CVector3d t = toCamera(point, view);
    textPoint = fromCamera(t, view);
    const CVector3d c = toCamera(linePoints[1], view);
    textRotation = -degrees(std::atan2(t.m_Y - c.m_Y, t.m_X - c.m_X));
    const double m = std::max((toCamera(linePoints[3], view) - c).GetLength(),
                              (c - toCamera(linePoints[0], view)).GetLength());
    // Pulls the label back along the same ray: with segments of 4 and 6, a pointer 9 away puts it
    // at 6.
    if ((t - c).GetLength() > m)
        textPoint = fromCamera(c + unit(t - c) * m, view);
}

TextToPrint Angle::prepareTextToPrint(const DocView& view) const
{
    const QString label = text.isEmpty()
        ? QString::number(angleValue, 'f', std::max(0, getSettings().decimalPlaces)) + QChar(0x00B0)
        : text;
    return makeLabel(view.project(toRender(textPoint, view)), label, TextToPrint::CenterBottom,
                     normaliseRotation(textRotation));
}

void Angle::renderAngleLineFromList(const QList<CVector3d>& points, RenderingEngine& engine, const QColor& color,
                                    float width) const
{
    // The line buffer takes separate pairs, so each inner point is entered twice; 21 arc points
    // become 40 vertices.
    QList<CVector3d> pairs;
    for (int i = 1; i < points.size(); ++i)
        pairs << points[i - 1] << points[i];
    engine.setLineWidth(width);
    drawLines(engine, pairs, color);
    engine.setLineWidth(1.0f);
}

void Angle::render(RenderingEngine& engine, const DocView& view, bool hiResRendering) const
{
    if (!isVisibleForView(view.viewId) || !isComplete())
        return;
    const float width = float(getLineWidth(view, hiResRendering));
    const QColor color = getLineColor();
    QList<CVector3d> segments;
    for (const CVector3d& p : linePoints)
        segments << toRender(p, view);
    engine.setLineWidth(width);
    drawLines(engine, segments, color);
    engine.setLineWidth(1.0f);
    if (!shoulderPoints.isEmpty())
        renderAngleLineFromList(shoulderPoints, engine, color, width);
    // An arc of a single chord has two points and gets no arrowheads.
    if (shoulderPoints.size() >= 3) {
        const double s = markerScale();
        const CVector3d z = view.camera->getZAxis();
        const auto head = [&](const CVector3d& tip, const CVector3d& next) {
            const CVector3d x = unit(next - tip);
            const CVector3d y = unit(z.CrossProduct(x));
            // In this frame the tip is the origin and x runs to the neighbouring arc point, so the
            // head, 3 long and 1 wide before scaling, lies back along the arc.
            const CMatrix3d m = frame(tip, x, y, z, s);
            engine.enterLocalCoordinateSystem(m.m_Matrix);
            drawTriangles(engine, {CVector3d(0, 0, 0), CVector3d(3, 0.5, 0), CVector3d(3, -0.5, 0)}, color);
            engine.exitLocalCoordinateSystem();
        };
        head(shoulderPoints.first(), shoulderPoints[1]);
        head(shoulderPoints.last(), shoulderPoints[shoulderPoints.size() - 2]);
    }
    engine.print(prepareTextToPrint(view));
}

bool Angle::checkHit(const CVector3d& globalCoords, const DocView& view) const
{
    if (!isVisibleForView(view.viewId))
        return false;
    if (checkTextHit(globalCoords, view, prepareTextToPrint(view)))
        return true;
    if (!isComplete())
        return false;
    const CVector3d pointer = toCamera(globalCoords, view);
    QList<CVector3d> segments;
    for (const CVector3d& p : linePoints)
        segments << toCamera(p, view);
    // Pairs only, because the inner points L1 and L2 may lie apart and the gap between them is not
    // drawn.
    double d = distanceToPolyline(segments, pointer, true);
    QList<CVector3d> arc;
    // Arc points are stored in render coordinates and go through global ones to reach the camera
    // plane, where the pointer is compared. An empty arc yields the largest double and leaves d as
    // it is.
    for (const CVector3d& p : shoulderPoints)
        arc << toCamera(coordsOf().globalFromRender(p, view), view);
    d = std::min(d, distanceToPolyline(arc, pointer));
    return withinHitTolerance(d, view);
}

// Both bases are called because DescribedDocItem writes only its text and does not pass on to
// DocItem. The key names, including the spelling of radiusLenght, must stay equal to those in
// readFromSettings.
void Angle::writeToSettings(QSettings& qs)
{
    DocItem::writeToSettings(qs);
    DescribedDocItem::writeToSettings(qs);
    qs.setValue("bowPosition", int(bowPosition));
    qs.setValue("angleValue", angleValue);
    qs.setValue("textRotation", textRotation);
    qs.setValue("radiusLenght", radiusLenght);
    GeometryQSSerializer::writeVector3d(textPoint, "textPoint", qs);
    GeometryQSSerializer::writeVector3d(firstPointShoulder, "firstPointShoulder", qs);
    GeometryQSSerializer::writeVector3d(secondPointShoulder, "secondPointShoulder", qs);
    GeometryQSSerializer::writeVector3d(thirdPointShoulder, "thirdPointShoulder", qs);
    writePoints(qs, "linePoints", linePoints);
    writePoints(qs, "shoulderPoints", shoulderPoints);
}

void Angle::readFromSettings(QSettings& qs)
{
    DocItem::readFromSettings(qs);
    DescribedDocItem::readFromSettings(qs);
    // A missing or unknown number falls back to the inner angle, so the enum never holds a value
    // outside its two names.
    bowPosition = qs.value("bowPosition").toInt() == int(AngleUncompact) ? AngleUncompact : AngleCompact;
    angleValue = qs.value("angleValue").toDouble();
    textRotation = qs.value("textRotation").toDouble();
    radiusLenght = qs.value("radiusLenght").toDouble();
    textPoint = GeometryQSSerializer::readVector3d("textPoint", qs).value_or(textPoint);
    firstPointShoulder = GeometryQSSerializer::readVector3d("firstPointShoulder", qs).value_or(firstPointShoulder);
    secondPointShoulder = GeometryQSSerializer::readVector3d("secondPointShoulder", qs).value_or(secondPointShoulder);
    thirdPointShoulder = GeometryQSSerializer::readVector3d("thirdPointShoulder", qs).value_or(thirdPointShoulder);
    readPoints(qs, "linePoints", linePoints);
    readPoints(qs, "shoulderPoints", shoulderPoints);
}
