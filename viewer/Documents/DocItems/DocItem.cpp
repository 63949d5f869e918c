/*
 * Implements the rules that the item kinds share: which settings apply, how wide lines and large
 * markers are, how labels are styled, and how far a pointer is from a segment. Most drawing values
 * pass through getSettings, so switching custom settings on or off changes them together. The
 * settings and coordinate objects are held as plain pointers and are not deleted here, so they
 * must outlive their use by the item.
 */
#include "Documents/DocItems/DocItem.h"

#include "Common/SettingsTable.h"
#include "RenderingEngine/RenderingEngine.h"
#include "VelkorGeometry/GeometricProc.h"

#include <climits>
#include <QDebug>
#include <QSettings>

#include <algorithm>
#include <cmath>
#include <limits>

DocItem::DocItem(int view) : idView(view) {}

void DocItem::writeToSettings(QSettings& qs)
{
    qs.setValue("idView", idView);
    qs.setValue("isVisible", isVisible);
    qs.setValue("customSettingsEnabled", customSettingsEnabled);
    customSettings.writeToSettings(qs);
}

void DocItem::readFromSettings(QSettings& qs)
{
    // A view number that is no number is noted (the sheet then keeps the item unread).
    idView = int(SettingsIO::wholeNumber(qs, "idView", INT_MIN, INT_MAX).value_or(0));
    // A missing key reads as false, so an item stored without it comes back hidden.
    isVisible = qs.value("isVisible").toBool();
    customSettingsEnabled = qs.contains("customSettingsEnabled") && qs.value("customSettingsEnabled").toBool();
    customSettings.readFromSettings(qs);
}

// Default settings are required even when custom ones are enabled, so an item stays out of drawing
// and hit tests until setDefaultSettings has been called.
bool DocItem::isVisibleForView(int viewId) const
{
    return isVisible && idView == viewId && defaultSettings != nullptr;
}

void DocItem::enableCustomSettings()
{
    qDebug() << "enableCustomSettings";
    customSettingsEnabled = true;
}

void DocItem::disableCustomSettings()
{
    qDebug() << "disableCustomSettings";
    customSettingsEnabled = false;
}

const ItemsSettings& DocItem::getSettings() const
{
    if (customSettingsEnabled || !defaultSettings)
        return customSettings;
    return *defaultSettings;
}

// 135 becomes 315, which draws like -45, and -135 becomes 45. Exactly -90 stays, while exactly 90
// turns to 270.
double DocItem::normaliseRotation(double r)
{
    if ((r >= -180.0 && r < -90.0) || (r >= 90.0 && r < 180.0))
        return r + 180.0;
    return r;
}

double DocItem::calculateLinePointDistance(const CVector3d& start, const CVector3d& end, const CVector3d& point) const
{
    const CVector3d a(start.m_X, start.m_Y, 0.0), b(end.m_X, end.m_Y, 0.0), p(point.m_X, point.m_Y, 0.0);
    if (a != b) {
        double t = 0.0;
        const double d = GeometricProc::PointLineDistance(a, b, p, &t);
        // t is the foot's place along the segment, 0 at a and 1 at b. For (0, 0) to (10, 0) and
        // the point (13, 4), t is 1.3, so the distance to the nearer end counts, which is 5.
        if (std::isfinite(t) && t >= 0.0 && t <= 1.0)
            return d;
    }
    return std::min((p - a).GetLength(), (p - b).GetLength());
}

double DocItem::getLineWidth(const DocView& view, bool hiResRendering) const
{
    if (!defaultSettings)
        return 0.0;
    const ItemsSettings& s = getSettings();
    // On screen, world units per page millimetre divided by world units per pixel give pixels per
    // millimetre. In export at 600 dpi it is about 23.6, so a 0.5 mm line is about 11.8 pixels
    // wide.
    const double perMM = hiResRendering ? kExportDotsPerInch / 25.4 : s.pageScale / view.pixelSize;
    return s.lineWidth == 0.0 ? 1.0 : s.lineWidth * perMM;
}

QColor DocItem::getLineColor() const
{
    return isHighlighted ? getSettings().highlightColor : getSettings().lineColor;
}

double DocItem::markerScale() const
{
    const ItemsSettings& s = getSettings();
    // The two branches meet at 3/7 mm, so markers grow without a jump: 0.3 mm gives the plain page
    // scale, 0.5 mm gives 3.5 / 3 of it.
    return s.lineWidth * 7.0 > 3.0 ? s.pageScale * s.lineWidth * 7.0 / 3.0 : s.pageScale;
}

TextToPrint DocItem::makeLabel(const QPoint& anchor, const QString& text, TextToPrint::Alignment alignment,
                               double rotation) const
{
    const ItemsSettings& s = getSettings();
    TextToPrint label(anchor.x(), anchor.y(), text);
    label.setColor(s.textColor);
    label.setFont(s.textFont);
    label.mmFontSize = s.fontSize;
    label.background = QBrush(isHighlighted ? s.highlightColor : s.textBackgroundColor);
    label.textMaskState = s.textMask;
    label.setAlignment(alignment);
    label.setRotation(rotation);
    return label;
}

double DocItem::distanceToPolyline(const QList<CVector3d>& points, const CVector3d& pointer, bool pairsOnly) const
{
    // With fewer than two points this value is returned, and no hit tolerance accepts it.
    double best = std::numeric_limits<double>::max();
    const int step = pairsOnly ? 2 : 1;
    for (int i = 0; i + 1 < points.size(); i += step)
        best = std::min(best, calculateLinePointDistance(points[i], points[i + 1], pointer));
    return best;
}

namespace {
void drawBuffer(RenderingEngine& engine, const QList<CVector3d>& vertices, const QColor& color, bool triangles)
{
    const int perPrimitive = triangles ? 3 : 2;
    // Whole primitives only: 7 vertices make 2 triangles and the last vertex is dropped. With
    // none, no buffer is created.
    const int count = int(vertices.size()) / perPrimitive;
    if (count <= 0)
        return;
    VertexDataBuilderPtr builder = engine.getVertexDataBuilder(count * perPrimitive);
    for (int i = 0; i < count * perPrimitive; ++i)
        builder->xyz(float(vertices[i].m_X), float(vertices[i].m_Y), float(vertices[i].m_Z)).rgba(color);
    VertexBufferPtr buffer = engine.createVertexBuffer(builder);
    if (triangles)
        engine.drawTriangles(buffer, count);
    else
        engine.drawLines(buffer, count);
}
} // namespace

void DocItem::drawLines(RenderingEngine& engine, const QList<CVector3d>& vertices, const QColor& color)
{
    drawBuffer(engine, vertices, color, false);
}

void DocItem::drawTriangles(RenderingEngine& engine, const QList<CVector3d>& vertices, const QColor& color)
{
    drawBuffer(engine, vertices, color, true);
}

CMatrix3d DocItem::frame(const CVector3d& origin, const CVector3d& x, const CVector3d& y, const CVector3d& z,
                         double scale)
{
    // The scale goes into the axes and not the origin, so a marker grows around its own point.
    CMatrix3d m;
    m.SetXAxis(x * scale);
    m.SetYAxis(y * scale);
    m.SetZAxis(z * scale);
    m.SetTranslation(origin);
    return m;
}
