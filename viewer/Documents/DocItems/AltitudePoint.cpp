/*
 * Draws and edits a height mark: a triangle whose tip stands on the measured point, a leader line
 * to a text point, and a label with the height. Placement takes two steps: edit sets the measured
 * point, then editText moves the text and chooses the triangle corner and text side that suit it.
 * Drawing and hit testing share prepareTextToPrint, so a click is tested against the same label
 * that is shown.
 */
#include "Documents/DocItems/AltitudePoint.h"

#include "Cameras/Camera.h"
#include "Common/StringUtils.h"
#include "Settings/ViewerState.h"
#include "RenderingEngine/RenderingEngine.h"
#include "VelkorGeometry/GeometryQSSerializer.h"

#include <QFontMetrics>
#include <QSettings>

#include <cmath>

QList<CVector3d> AltitudePoint::triangle()
{
    // The sum is sqrt(3)/2, about 0.289 + 0.577 = 0.866, the height of an equilateral triangle
    // with side 1. The third point, the tip, is the origin, so the frame's position is where the
    // mark points.
    const double k = std::sqrt(3.0) / 6.0 + std::sqrt(3.0) / 3.0;
    return {CVector3d(-0.5, k, 0.0), CVector3d(0.5, k, 0.0), CVector3d(0.0, 0.0, 0.0)};
}

void AltitudePoint::edit(const CVector3d& point)
{
    // All three points coincide until editText is called; calling edit again also discards an
    // earlier text position.
    insertionPoint = point;
    insertionPointText = point;
    triangleCorner = point;
}

void AltitudePoint::editText(const CVector3d& p, const DocView& view)
{
    const Camera& camera = *view.camera;
    const CMatrix3d m = frame(insertionPoint, camera.getXAxis(), camera.getYAxis(), camera.getZAxis(),
                              getSettings().pageScale);
    const QList<CVector3d> t = triangle();
    // Finds the corner nearest to the text point p, starting from t[1]. The comparisons are
    // strict, so on a tie the corner found first stays.
    CVector3d corner = m * t[1];
    if ((p - m * t[0]).GetLength() < (p - corner).GetLength())
        corner = m * t[0];
    if ((p - m * t[2]).GetLength() < (p - corner).GetLength())
        corner = m * t[2];
    triangleCorner = corner;
    const double w = QFontMetrics(QFont()).horizontalAdvance(unitSuffix());
    // The width of the unit suffix in pixels, turned into a world distance along the camera's x
    // axis.
    const CVector3d e = camera.getXAxis() * (w * view.pixelSize);
    // Tests on which side of the corner the text lies. With e = 2 along the axis and the corner at
    // 10, p = 0 gives 8 < 10, so the text ends at 2, right-aligned. With p = 20, 12 is not below
    // 10 and the text starts at 20.
    if ((corner - (p + e)).GetLength() < (corner - p).GetLength()) {
        textMode = TextToPrint::RightBottom;
        insertionPointText = p + e;
    } else {
        textMode = TextToPrint::LeftBottom;
        insertionPointText = p;
    }
}

QString AltitudePoint::unitSuffix()
{
    // Heights are taken in the unit of the plane coordinates (a feet survey has feet heights).
    return QLatin1Char(' ') + appstate.coordInfo.linearUnit().length();
}

TextToPrint AltitudePoint::prepareTextToPrint(const DocView& view) const
{
    const QPoint anchor = view.project(toRender(insertionPointText, view)) + QPoint(0, 3);
    const ItemsSettings& s = getSettings();
    // A text of the item's own replaces the height. Otherwise the origin's Z is added back, as the
    // point is stored relative to it: 12.5 with an origin of 100 is labelled as 112.5.
    const QString label = text.isEmpty()
        ? StringUtils::DoubleToMilions(insertionPoint.m_Z + coordsOf().globalOrigin().m_Z, s.decimalPlaces)
            + unitSuffix()
        : text;
    return makeLabel(anchor, label, textMode == TextToPrint::RightBottom ? TextToPrint::RightBottom : TextToPrint::LeftBottom,
                     0.0);
}

void AltitudePoint::render(RenderingEngine& engine, const DocView& view, bool hiResRendering) const
{
    if (!isVisibleForView(view.viewId))
        return;
    const double s = markerScale();
    const float width = float(getLineWidth(view, hiResRendering));
    const QColor color = getLineColor();
    engine.setLineWidth(width);
    const CVector3d tip = toRender(insertionPoint, view);
    const CVector3d corner = toRender(triangleCorner, view);
    const CVector3d textPoint = toRender(insertionPointText, view);
    const Camera& camera = *view.camera;
    // Built on the camera's axes, so the triangle faces the viewer however the view is turned.
    const CMatrix3d m = frame(tip, camera.getXAxis(), camera.getYAxis(), camera.getZAxis(), s);

    const TextToPrint label = prepareTextToPrint(view);
    engine.print(label);

    engine.enterLocalCoordinateSystem(m.m_Matrix);
    engine.setLineWidth(width);
    drawTriangles(engine, triangle(), color);
    // Has to come before the leader is drawn, because its points are render coordinates and not
    // triangle coordinates.
    engine.exitLocalCoordinateSystem();

    const double wl = QFontMetrics(getSettings().textFont).horizontalAdvance(label.text);
    const CVector3d roofShift = camera.getXAxis() * (wl * view.pixelSize);
    // The line along the label runs the way the text does: back from the text point when
    // right-aligned, forward when left-aligned.
    const CVector3d roofEnd = textMode == TextToPrint::RightBottom ? textPoint - roofShift : textPoint + roofShift;
    drawLines(engine, {textPoint, corner, textPoint, roofEnd}, color);
    engine.setLineWidth(1.0f);
}

bool AltitudePoint::checkHit(const CVector3d& globalCoords, const DocView& view) const
{
    if (!isVisibleForView(view.viewId))
        return false;
    if (checkTextHit(globalCoords, view, prepareTextToPrint(view)))
        return true;
    // Measured in camera coordinates to the straight line from the measured point to the text
    // point; the label has been tried before this.
    const double d = calculateLinePointDistance(toCamera(insertionPoint, view), toCamera(insertionPointText, view),
                                                toCamera(globalCoords, view));
    return withinHitTolerance(d, view);
}

void AltitudePoint::writeToSettings(QSettings& qs)
{
    DocItem::writeToSettings(qs);
    DescribedDocItem::writeToSettings(qs);
    GeometryQSSerializer::writeVector3d(insertionPoint, "insertionPoint", qs);
    GeometryQSSerializer::writeVector3d(orgin, "orgin", qs);
    GeometryQSSerializer::writeVector3d(insertionPointText, "insertionPointText", qs);
    GeometryQSSerializer::writeVector3d(triangleCorner, "triangleCorner", qs);
    GeometryQSSerializer::writeVector3d(roofCoord, "roofCoord", qs);
    qs.setValue("textMode", int(textMode));
}

void AltitudePoint::readFromSettings(QSettings& qs)
{
    DocItem::readFromSettings(qs);
    DescribedDocItem::readFromSettings(qs);
    // A value that cannot be read leaves the member as it was.
    insertionPoint = GeometryQSSerializer::readVector3d("insertionPoint", qs).value_or(insertionPoint);
    orgin = GeometryQSSerializer::readVector3d("orgin", qs).value_or(orgin);
    insertionPointText = GeometryQSSerializer::readVector3d("insertionPointText", qs).value_or(insertionPointText);
    triangleCorner = GeometryQSSerializer::readVector3d("triangleCorner", qs).value_or(triangleCorner);
    roofCoord = GeometryQSSerializer::readVector3d("roofCoord", qs).value_or(roofCoord);
    // Any other stored number becomes LeftBottom, so textMode is one of the two alignments the
    // drawing code handles.
    textMode = qs.value("textMode").toInt() == int(TextToPrint::RightBottom) ? TextToPrint::RightBottom
                                                                              : TextToPrint::LeftBottom;
}
