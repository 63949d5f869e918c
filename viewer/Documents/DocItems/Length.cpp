/*
 * Lays out, draws, hit-tests and stores a dimension. The measured points stay in mustacheStart and
 * mustacheEnd, while startPoint and endPoint carry the drawn line. edit() makes both pairs equal
 * and moveLenght() then shifts the drawn pair alone. The label, the drawing and the hit test all
 * start from these global points and convert them for the view at hand.
 */
#include "Documents/DocItems/Length.h"

#include "Cameras/Camera.h"
#include "Common/StringUtils.h"
#include "RenderingEngine/RenderingEngine.h"
#include "Settings/ViewerState.h"
#include "VelkorGeometry/GeometricProc.h"
#include "VelkorGeometry/GeometryQSSerializer.h"

#include <QSettings>

#include <cmath>

QList<CVector3d> Length::arrowhead()
{
    return {CVector3d(0, 0, 0), CVector3d(3, 0.5, 0), CVector3d(3, -0.5, 0)};
}

void Length::edit(const CVector3d& start, const CVector3d& end)
{
    startPoint = mustacheStart = start;
    endPoint = mustacheEnd = end;
}

void Length::moveLenght(const CVector3d& pointer, const DocView& view)
{
    const CVector3d a = toCamera(mustacheStart, view);
    const CVector3d b = toCamera(mustacheEnd, view);
    const CVector3d m = toCamera(pointer, view);
    if (a == b)
        return;
    const CVector3d u = (b - a).GetNormalized();
    // u turned a quarter clockwise in the camera plane. With a = (0,0), b = (10,0) and the pointer
    // at (4,3), n is (0,-1) and the distance 3; the dot product is -3, so d becomes -3 and the
    // line shifts by (0,3), through the pointer.
    const CVector3d n(u.m_Y, -u.m_X, 0.0);
    double d = GeometricProc::PointLineDistance(b, a, m, nullptr);
    if (n.DotProduct(m - a) < 0.0)
        d = -d;
    // The shift starts from the measured points, not from the last drawn line, so repeated calls
    // during a drag do not add up.
    startPoint = fromCamera(a + n * d, view);
    endPoint = fromCamera(b + n * d, view);
}

TextToPrint Length::prepareTextToPrint(const DocView& view) const
{
    const CVector3d p1 = toRender(startPoint, view), p2 = toRender(endPoint, view);
    const QPoint s1 = view.project(p1), s2 = view.project(p2);
    const double dx = s2.x() - s1.x(), dy = s2.y() - s1.y();
    const double len = std::hypot(dx, dy);
    // Ends on one pixel have no direction: the label stands unrotated above them.
    const double ux = len > 0.0 ? dx / len : 1.0, uy = len > 0.0 ? dy / len : 0.0;
    const double theta = len > 0.0 ? std::atan2(dy, dx) : 0.0;
    double ox, oy;
    // Chooses the normal that points up the screen, whichever end was measured first: directions
    // (1,0) and (-1,0) both give (0,1). Vertical lines, drawn up or down, both give (-1,0), so the
    // label stands on their left.
    if (ux > 0.0 || (ux == 0.0 && uy >= 0.0)) {
        ox = -uy;
        oy = ux;
    } else {
        ox = uy;
        oy = -ux;
    }
    // The middle of the line moved 10 pixels along that normal: ends at (0,0) and (100,0) put the
    // anchor at (50,10).
    const QPoint anchor(int((s1.x() + s2.x()) / 2.0 + 10.0 * ox), int((s1.y() + s2.y()) / 2.0 + 10.0 * oy));
    const QString label = text.isEmpty()
        ? StringUtils::DoubleToMilions((p2 - p1).GetLength(), getSettings().decimalPlaces) + QLatin1Char(' ')
              + appstate.coordInfo.linearUnit().length()
        : text;
    return makeLabel(anchor, label, TextToPrint::CenterBottom, normaliseRotation(-theta * 180.0 / M_PI));
}

void Length::render(RenderingEngine& engine, const DocView& view, bool hiResRendering) const
{
    if (!isVisibleForView(view.viewId))
        return;
    const float width = float(getLineWidth(view, hiResRendering));
    const QColor color = getLineColor();
    const CVector3d start = toRender(startPoint, view), end = toRender(endPoint, view);
    const CVector3d mStart = toRender(mustacheStart, view), mEnd = toRender(mustacheEnd, view);
    engine.print(prepareTextToPrint(view));

    engine.setLineWidth(width);
    drawLines(engine, {start, end}, color);
    engine.setLineWidth(1.0f);

    const double length = (end - start).GetLength();
    // Coinciding ends have no direction for the heads.
    if (length > 0.0) {
        double s = markerScale();
        if (length < 7.0 * s)
            s = length / 7.0;
        const CVector3d x = (end - start) * (1.0 / length);
        const CVector3d z = view.camera->getZAxis();
        const CVector3d y = z.CrossProduct(x).GetNormalized();
        const CMatrix3d first = frame(start, x, y, z, s);
        engine.enterLocalCoordinateSystem(first.m_Matrix);
        engine.setLineWidth(width);
        drawTriangles(engine, arrowhead(), color);
        engine.exitLocalCoordinateSystem();
        // The x axis is reversed so that this head, whose tip is at the local origin, opens back
        // towards the start.
        const CMatrix3d second = frame(end, x * -1.0, y, z, s);
        engine.enterLocalCoordinateSystem(second.m_Matrix);
        drawTriangles(engine, arrowhead(), color);
        engine.exitLocalCoordinateSystem();
    }
    engine.setLineWidth(width);
    drawLines(engine, {mEnd, end}, color);
    drawLines(engine, {mStart, start}, color);
    engine.setLineWidth(1.0f);
}

bool Length::checkHit(const CVector3d& globalCoords, const DocView& view) const
{
    if (!isVisibleForView(view.viewId))
        return false;
    if (checkTextHit(globalCoords, view, prepareTextToPrint(view)))
        return true;
    const CVector3d start = toCamera(startPoint, view), end = toCamera(endPoint, view);
    // Three separate segments given as vertex pairs: the dimension line and the two extension
    // lines. The last argument, true, goes with this pairing.
    const QList<CVector3d> pairs{end, start, start, toCamera(mustacheStart, view), end, toCamera(mustacheEnd, view)};
    return withinHitTolerance(distanceToPolyline(pairs, toCamera(globalCoords, view), true), view);
}

void Length::writeToSettings(QSettings& qs)
{
    DocItem::writeToSettings(qs);
    DescribedDocItem::writeToSettings(qs);
    GeometryQSSerializer::writeVector3d(startPoint, "startPoint", qs);
    GeometryQSSerializer::writeVector3d(endPoint, "endPoint", qs);
    GeometryQSSerializer::writeVector3d(mustacheStart, "mustacheStart", qs);
    GeometryQSSerializer::writeVector3d(mustacheEnd, "mustacheEnd", qs);
}

void Length::readFromSettings(QSettings& qs)
{
    DocItem::readFromSettings(qs);
    DescribedDocItem::readFromSettings(qs);
    startPoint = GeometryQSSerializer::readVector3d("startPoint", qs).value_or(startPoint);
    endPoint = GeometryQSSerializer::readVector3d("endPoint", qs).value_or(endPoint);
    mustacheStart = GeometryQSSerializer::readVector3d("mustacheStart", qs).value_or(mustacheStart);
    mustacheEnd = GeometryQSSerializer::readVector3d("mustacheEnd", qs).value_or(mustacheEnd);
}
