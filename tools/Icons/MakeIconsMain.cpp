// Build-time generator of the viewer's pictures: the menu and tool-bar icons in their two
// sets (white for the dark bars, green while the pointer is over them), the window icon,
// the logo of the About box and the splash picture. An icon is taken from the freedesktop
// icon theme given (its 32-pixel symbolic pictures, recoloured) by the name the table below
// gives it; the icons no theme name fits, and every icon when no theme is given, are drawn
// here as simple vector pictures (arrows, view layouts, axes, sections, points...).
//
//   MakeIcons <output dir> <theme dir or -> <icon file name>...
//
// writes <output dir>/tlo_ciemne/<name>, <output dir>/vexal_icon/<name>, and
// AppIconSmall.ico, logo-VexalViewer.png and splash08-V.jpg in <output dir>.
#include "fileio/InterruptCleanup.h"
#include "fileio/SafeFileWriter.h"
#include "fileio/NumberText.h"

#include <QBuffer>
#include <QFile>
#include <QDir>
#include <QDirIterator>
#include <QFont>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <numbers>

namespace {

constexpr int kSize = 32;
const QColor kNormal(255, 255, 255);
const QColor kHover(0xa3, 0xd2, 0x51);

// The freedesktop names of the icons a theme has a fitting picture for.
const QHash<QString, QString> kThemeNames = {
    {"01_open-configuration", "document-open"},
    {"02_save-configuration", "document-save"},
    {"03_clear-project-data", "document-new"},
    {"04_open-movie-file", "video-x-generic"},
    {"05_open-image-file", "image-x-generic"},
    {"06-exit", "application-exit"},
    {"18_show-data-on-trajectory", "camera-video"},
    {"21_clear-cache", "edit-clear-all"},
    {"22_reset-windows", "view-restore"},
    {"23_settings", "preferences-system"},
    {"25_Project-manager", "view-list"},
    {"26_Display-optionsC", "preferences-color"},
    {"27_Classes-manager", "color-select"},
    {"28_Index", "help-contents"},
    {"29_About", "help-about"},
    {"32_save-project", "document-save-as"},
    {"33_export-project", "document-send"},
    {"35_open-image", "insert-image"},
    {"36_open-WMS", "web-browser"},
    {"37_define-camera", "camera-photo"},
    {"40_graphic-card-info", "video-display"},
    {"72_camera-settings", "camera-switch"},
    {"73_document-settings", "document-page-setup"},
    {"77_center-on-point", "find-location"},
    {"83-toggle-docks", "sidebar-show"},
    {"90-settings", "emblem-system"},
    {"95-undo", "edit-undo"},
    {"96-redo", "edit-redo"},
    {"107-hotkeys", "preferences-desktop-keyboard-shortcuts"},
    {"13_delete-marker", "edit-delete"},
    {"14_delete-marker-from-list", "list-remove"},
    {"15_delete-all-markers", "edit-clear"},
    {"16_load-markers", "document-open"},
    {"17_save-markers", "document-save"},
    {"75_rename-marker", "document-edit"},
    {"76_sort-markers", "view-sort-ascending"},
    {"108-language", "preferences-desktop-locale"},
};

QString stem(const QString& fileName)
{
    return fileName.section('.', 0, 0);
}

void drawArrow(QPainter& p, const QString& direction)
{
    QPainterPath arrow;
    arrow.moveTo(16, 5);
    arrow.lineTo(26, 17);
    arrow.lineTo(20, 17);
    arrow.lineTo(20, 27);
    arrow.lineTo(12, 27);
    arrow.lineTo(12, 17);
    arrow.lineTo(6, 17);
    arrow.closeSubpath();
    const int angle = direction == "down" ? 180 : direction == "left" ? 270 : direction == "right" ? 90 : 0;
    p.translate(16, 16);
    p.rotate(angle);
    p.translate(-16, -16);
    p.drawPath(arrow);
}

// Views split as the automatic layouts and the split actions arrange them.
void drawLayout(QPainter& p, const QString& which)
{
    const QRectF r(4, 6, 24, 20);
    p.drawRect(r);
    const double cx = r.center().x(), cy = r.center().y();
    auto v = [&](double x, double y0, double y1) { p.drawLine(QPointF(x, y0), QPointF(x, y1)); };
    auto h = [&](double y, double x0, double x1) { p.drawLine(QPointF(x0, y), QPointF(x1, y)); };
    if (which == "vertical" || which == "1")
        v(cx, r.top(), r.bottom());
    else if (which == "horizontal" || which == "2")
        h(cy, r.left(), r.right());
    else if (which == "3") {
        v(cx, r.top(), r.bottom());
        h(cy, cx, r.right());
    } else if (which == "4") {
        v(cx, r.top(), r.bottom());
        h(cy, r.left(), cx);
    } else if (which == "5") {
        h(cy, r.left(), r.right());
        v(cx, cy, r.bottom());
    } else if (which == "6") {
        h(cy, r.left(), r.right());
        v(cx, r.top(), cy);
    } else if (which == "7") {
        h(cy, r.left(), r.right());
        v(cx, r.top(), r.bottom());
    }
}

// The theme's symbolic picture of that name in the colour: its shape (alpha) is kept.
QImage themeIcon(const QString& themeDir, const QString& freedesktopName, const QColor& colour)
{
    if (themeDir.isEmpty() || freedesktopName.isEmpty())
        return QImage();
    QDirIterator it(themeDir, {freedesktopName + "-symbolic.symbolic.png", freedesktopName + ".png"}, QDir::Files,
                    QDirIterator::Subdirectories);
    if (!it.hasNext())
        return QImage();
    QImage image(it.next());
    if (image.isNull())
        return QImage();
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                .scaled(kSize, kSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage icon(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.drawImage((kSize - image.width()) / 2, (kSize - image.height()) / 2, image);
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(icon.rect(), colour);
    p.end();
    return icon;
}

// Points scattered as a survey seen from above.
void drawPoints(QPainter& p, const QColor& colour, const QRectF& area, int count)
{
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    quint32 seed = 7;
    for (int i = 0; i < count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const double x = area.left() + double(seed % 1000u) / 1000.0 * area.width();
        seed = seed * 1664525u + 1013904223u;
        const double y = area.top() + double(seed % 1000u) / 1000.0 * area.height();
        p.drawEllipse(QPointF(x, y), 1.1, 1.1);
    }
    p.restore();
}

// A terrain profile under a section line.
void drawProfile(QPainter& p)
{
    QPainterPath ground;
    ground.moveTo(3, 24);
    ground.cubicTo(9, 12, 14, 26, 20, 16);
    ground.cubicTo(24, 10, 27, 18, 29, 14);
    p.drawPath(ground);
    p.drawLine(QPointF(3, 28), QPointF(29, 28));
    p.drawLine(QPointF(3, 6), QPointF(3, 28));
}

// The outlines of the selection tools: a rectangle, a polygon, a polyline with the side it
// selects hatched, a corridor; with an "i" for the points-info variants.
bool drawSelectionTool(QPainter& p, const QString& name, const QColor& colour)
{
    const QPolygonF polygon({QPointF(4, 8), QPointF(18, 3), QPointF(28, 14), QPointF(20, 28), QPointF(6, 22)});
    const QPolygonF line({QPointF(3, 18), QPointF(11, 10), QPointF(19, 16), QPointF(29, 8)});
    if (name == "91-Rect" || name == "104-rectInfo") {
        p.setPen(QPen(colour, 1.6, Qt::DashLine));
        p.drawRect(QRectF(4.5, 6.5, 23, 19));
    } else if (name == "92-Shape" || name == "105-shapeInfo" || name == "106-ShapeMarker") {
        p.setPen(QPen(colour, 1.6, name == "106-ShapeMarker" ? Qt::SolidLine : Qt::DashLine));
        p.drawPolygon(polygon);
        if (name == "106-ShapeMarker") {
            p.setBrush(colour);
            for (const QPointF& v : polygon)
                p.drawEllipse(v, 2, 2);
        }
    } else if (name == "93-over-line" || name == "94-under-line") {
        p.drawPolyline(line);
        const bool over = name == "93-over-line";
        for (double x = 6; x <= 27; x += 5)
            p.drawLine(QPointF(x, over ? 4 : 22), QPointF(x, over ? 7 : 27));
    } else if (name == "101-road") {
        p.drawLine(QPointF(4, 27), QPointF(16, 5));
        p.drawLine(QPointF(16, 27), QPointF(28, 5));
        p.setPen(QPen(colour, 1.2, Qt::DashLine));
        p.drawLine(QPointF(10, 27), QPointF(22, 5));
    } else {
        return false;
    }
    if (name.endsWith("Info")) {
        p.setPen(QPen(colour, 2.4));
        p.drawPoint(QPointF(16, 11));
        p.drawLine(QPointF(16, 15), QPointF(16, 22));
    }
    return true;
}

// A measured length from a to b with a tick across each end.
void drawMeasuredLine(QPainter& p, QPointF a, QPointF b)
{
    p.drawLine(a, b);
    const QPointF d = b - a;
    const double length = std::hypot(d.x(), d.y());
    const QPointF across(-d.y() / length * 4.0, d.x() / length * 4.0);
    p.drawLine(a - across, a + across);
    p.drawLine(b - across, b + across);
}

// Two rays from a vertex with the arc of their angle.
void drawAngle(QPainter& p, QPointF vertex, double fromDegrees, double spanDegrees, double ray)
{
    for (double a : {fromDegrees, fromDegrees + spanDegrees}) {
        const double r = a * std::numbers::pi / 180.0;
        p.drawLine(vertex, vertex + QPointF(std::cos(r) * ray, -std::sin(r) * ray));
    }
    p.drawArc(QRectF(vertex.x() - 8, vertex.y() - 8, 16, 16), int(fromDegrees * 16), int(spanDegrees * 16));
}

// A letter T of lines in the upper left, for the text tools.
void drawLetterT(QPainter& p)
{
    p.save();
    p.setPen(QPen(p.pen().color(), 2.4));
    p.drawLine(QPointF(4, 5), QPointF(18, 5));
    p.drawLine(QPointF(11, 5), QPointF(11, 22));
    p.restore();
}

// A sheet of paper, its lower right part left for a sign over it.
void drawSheet(QPainter& p)
{
    p.drawRect(QRectF(4.5, 3.5, 17, 23));
}

// Arrows to the four sides around a centre.
void drawFourWayArrows(QPainter& p, QPointF c, double reach)
{
    p.drawLine(c - QPointF(reach, 0), c + QPointF(reach, 0));
    p.drawLine(c - QPointF(0, reach), c + QPointF(0, reach));
    for (const QPointF& tip : {QPointF(reach, 0), QPointF(-reach, 0), QPointF(0, reach), QPointF(0, -reach)}) {
        const QPointF back = tip * (1.0 - 3.0 / reach);
        const QPointF side(tip.y() == 0 ? 0 : 3, tip.x() == 0 ? 0 : 3);
        p.drawPolygon(QPolygonF({c + tip, c + back + side, c + back - side}));
    }
}

// The document tool bar: items placed on the sheet, and the sheet's own operations.
bool drawDocumentTool(QPainter& p, const QString& name, const QColor& colour)
{
    if (name == "51_marker-wysokosciowy") { // an altitude point: a spot with its height mark
        p.setBrush(colour);
        p.drawEllipse(QPointF(10, 22), 3, 3);
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(10, 22), QPointF(22, 10));
        p.drawLine(QPointF(18, 10), QPointF(29, 10));
        p.drawPolygon(QPolygonF({QPointF(20, 4), QPointF(26, 4), QPointF(23, 8)}));
    } else if (name == "53_pomiar-dlugosci-poziomej") {
        drawMeasuredLine(p, QPointF(4, 16), QPointF(28, 16));
    } else if (name == "54_pomiar-dlugosci-pionowej") {
        drawMeasuredLine(p, QPointF(16, 4), QPointF(16, 28));
    } else if (name == "55_pomiar-dlugosci-skosnej") {
        drawMeasuredLine(p, QPointF(6, 26), QPointF(26, 6));
    } else if (name == "79_solid-line") {
        p.setPen(QPen(colour, 2.2));
        p.drawLine(QPointF(4, 24), QPointF(28, 8));
    } else if (name == "80_dotted-line") {
        p.setPen(QPen(colour, 2.2, Qt::DotLine));
        p.drawLine(QPointF(4, 24), QPointF(28, 8));
    } else if (name == "61_angle3points") {
        drawAngle(p, QPointF(6, 26), 0, 50, 22);
        p.setBrush(colour);
        for (const QPointF& v : {QPointF(6, 26), QPointF(28, 26), QPointF(20.1, 9.1)})
            p.drawEllipse(v, 2.2, 2.2);
    } else if (name == "62_angle-vertical_surface") { // a wall and a line meeting it
        p.drawPolygon(QPolygonF({QPointF(20, 3), QPointF(27, 8), QPointF(27, 29), QPointF(20, 24)}));
        drawAngle(p, QPointF(22, 16), 160, 40, 18);
    } else if (name == "63_angle-horizontal_surface") { // a floor and a line meeting it
        p.drawPolygon(QPolygonF({QPointF(3, 29), QPointF(9, 22), QPointF(29, 22), QPointF(23, 29)}));
        drawAngle(p, QPointF(14, 25), 0, 55, 20);
    } else if (name == "64_angle-vectors") { // two arrows from one point
        drawAngle(p, QPointF(5, 27), 5, 55, 24);
        p.setBrush(colour);
        p.drawPolygon(QPolygonF({QPointF(29, 25), QPointF(24, 22), QPointF(25, 28)}));
        p.drawPolygon(QPolygonF({QPointF(18.8, 7.3), QPointF(14, 9), QPointF(19, 12)}));
    } else if (name == "87-add-text") {
        drawLetterT(p);
        p.setPen(QPen(colour, 2.2));
        p.drawLine(QPointF(18, 24), QPointF(28, 24));
        p.drawLine(QPointF(23, 19), QPointF(23, 29));
    } else if (name == "89-edit-text") { // a T and a pencil
        drawLetterT(p);
        p.drawPolygon(QPolygonF({QPointF(28, 14), QPointF(30, 16), QPointF(19, 27), QPointF(16, 28), QPointF(17, 25)}));
    } else if (name == "86-move-text") {
        drawLetterT(p);
        drawFourWayArrows(p, QPointF(23, 23), 7);
    } else if (name == "56_usun-pomiar-dlugosci") { // a measured length struck out
        drawMeasuredLine(p, QPointF(4, 10), QPointF(28, 10));
        p.setPen(QPen(colour, 2.2));
        p.drawLine(QPointF(10, 16), QPointF(22, 28));
        p.drawLine(QPointF(22, 16), QPointF(10, 28));
    } else if (name == "67_clear-elements") { // a sheet swept clean
        drawSheet(p);
        for (double y : {9.0, 14.0, 19.0})
            p.drawLine(QPointF(8, y), QPointF(18, y));
        p.setPen(QPen(colour, 2.2));
        p.drawLine(QPointF(30, 14), QPointF(20, 28));
        p.drawLine(QPointF(18, 26), QPointF(24, 30));
    } else if (name == "57_przesuwanie-kartki") {
        drawSheet(p);
        drawFourWayArrows(p, QPointF(22, 22), 8);
    } else if (name == "65_reset_sheet") { // a sheet and a turning arrow
        drawSheet(p);
        p.drawArc(QRectF(16, 16, 13, 13), 90 * 16, 270 * 16);
        p.setBrush(colour);
        p.drawPolygon(QPolygonF({QPointF(22.5, 13), QPointF(26.5, 16), QPointF(22.5, 19)}));
    } else if (name == "66_generate-bitmap") { // a sheet turned into pixels
        drawSheet(p);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                if ((row + column) % 2 == 0)
                    p.drawRect(QRectF(17 + column * 4, 17 + row * 4, 4, 4));
    } else {
        return false;
    }
    return true;
}

// The pictures drawn here, by icon name; false for a name none is drawn for.
bool drawOwnPicture(QPainter& p, const QString& name, const QColor& colour)
{
    if (drawSelectionTool(p, name, colour) || drawDocumentTool(p, name, colour))
        return true;
    if (name == "07_select-coordinate-system") { // axes
        p.drawLine(QPointF(7, 26), QPointF(7, 5));
        p.drawLine(QPointF(7, 26), QPointF(28, 26));
        p.drawLine(QPointF(7, 26), QPointF(18, 16));
        p.setBrush(colour);
        p.drawPolygon(QPolygonF({QPointF(7, 3), QPointF(4, 9), QPointF(10, 9)}));
        p.drawPolygon(QPolygonF({QPointF(30, 26), QPointF(24, 23), QPointF(24, 29)}));
        return true;
    }
    if (name == "08_cross-profile" || name == "84-crossection") {
        drawProfile(p);
        if (name == "84-crossection")
            p.drawLine(QPointF(16, 3), QPointF(16, 29));
        return true;
    }
    if (name == "70_cross-settings") { // the profile in a dock frame
        p.drawRect(QRectF(2.5, 2.5, 27, 27));
        p.drawLine(QPointF(2.5, 8), QPointF(29.5, 8));
        QPainterPath ground;
        ground.moveTo(5, 24);
        ground.cubicTo(10, 14, 15, 26, 20, 17);
        ground.cubicTo(23, 12, 25, 18, 27, 15);
        p.drawPath(ground);
        return true;
    }
    if (name == "09_distance") { // a measured line with its end ticks
        p.drawLine(QPointF(5, 25), QPointF(27, 7));
        p.drawLine(QPointF(2, 21), QPointF(8, 29));
        p.drawLine(QPointF(24, 3), QPointF(30, 11));
        return true;
    }
    if (name == "10_area") { // a hatched polygon
        const QPolygonF polygon({QPointF(4, 22), QPointF(10, 5), QPointF(27, 9), QPointF(24, 27)});
        QColor fill = colour;
        fill.setAlpha(90);
        p.setBrush(fill);
        p.drawPolygon(polygon);
        return true;
    }
    if (name == "19_create-dencity-map") { // a grid of cells, darker where denser
        for (int row = 0; row < 4; ++row)
            for (int col = 0; col < 4; ++col) {
                QColor cell = colour;
                cell.setAlpha(40 + ((row * 3 + col * 5) % 7) * 30);
                p.fillRect(QRectF(4 + col * 6.2, 4 + row * 6.2, 5.2, 5.2), cell);
            }
        return true;
    }
    if (name == "31_Snap") { // a cross-hair caught on a point
        p.drawEllipse(QPointF(16, 16), 9, 9);
        p.drawLine(QPointF(16, 2), QPointF(16, 10));
        p.drawLine(QPointF(16, 22), QPointF(16, 30));
        p.drawLine(QPointF(2, 16), QPointF(10, 16));
        p.drawLine(QPointF(22, 16), QPointF(30, 16));
        p.setBrush(colour);
        p.drawEllipse(QPointF(16, 16), 2.5, 2.5);
        return true;
    }
    if (name == "41_view-perspective") { // a floor grid running to the horizon
        p.drawLine(QPointF(2, 28), QPointF(30, 28));
        p.drawLine(QPointF(9, 10), QPointF(23, 10));
        p.drawLine(QPointF(2, 28), QPointF(9, 10));
        p.drawLine(QPointF(30, 28), QPointF(23, 10));
        p.drawLine(QPointF(16, 28), QPointF(16, 10));
        p.drawLine(QPointF(5, 19), QPointF(27, 19));
        return true;
    }
    if (name == "42_elevation") { // terrain with its height measured
        QPainterPath ground;
        ground.moveTo(2, 28);
        ground.lineTo(11, 14);
        ground.lineTo(16, 20);
        ground.lineTo(22, 9);
        ground.lineTo(30, 28);
        p.drawPath(ground);
        p.drawLine(QPointF(22, 3), QPointF(22, 9));
        p.drawLine(QPointF(18, 3), QPointF(26, 3));
        return true;
    }
    if (name == "82_Haircross") {
        p.drawLine(QPointF(16, 2), QPointF(16, 30));
        p.drawLine(QPointF(2, 16), QPointF(30, 16));
        return true;
    }
    if (name == "34_open-cloud") {
        drawPoints(p, colour, QRectF(4, 6, 24, 20), 55);
        return true;
    }
    if (name == "11_place-shape-marker") { // a pin
        p.setBrush(colour);
        p.drawEllipse(QPointF(16, 10), 6, 6);
        p.drawLine(QPointF(16, 16), QPointF(16, 29));
        return true;
    }
    if (name == "85-linear-marker") { // a polyline with its vertices
        const QPolygonF line({QPointF(3, 25), QPointF(12, 9), QPointF(20, 20), QPointF(29, 6)});
        p.drawPolyline(line);
        p.setBrush(colour);
        for (const QPointF& v : line)
            p.drawEllipse(v, 2, 2);
        return true;
    }
    if (name == "12_place-shape-marker") { // a closed ring with its vertices
        const QPolygonF ring({QPointF(5, 24), QPointF(9, 6), QPointF(26, 9), QPointF(27, 27)});
        p.drawPolygon(ring);
        p.setBrush(colour);
        for (const QPointF& v : ring)
            p.drawEllipse(v, 2, 2);
        return true;
    }
    if (name == "12-1_place-circle-marker") { // a circle and its radius
        p.drawEllipse(QPointF(16, 16), 12, 12);
        p.drawLine(QPointF(16, 16), QPointF(28, 16));
        return true;
    }
    if (name == "52_marker-wys-wzglednej") { // a height difference between two points
        p.drawLine(QPointF(6, 26), QPointF(26, 8));
        p.drawLine(QPointF(26, 8), QPointF(26, 26));
        p.drawLine(QPointF(6, 26), QPointF(26, 26));
        p.setBrush(colour);
        p.drawEllipse(QPointF(6, 26), 2.5, 2.5);
        p.drawEllipse(QPointF(26, 8), 2.5, 2.5);
        return true;
    }
    if (name == "71_clipping-settings") { // a box in perspective
        p.drawRect(QRectF(4, 11, 17, 17));
        p.drawPolygon(QPolygonF({QPointF(4, 11), QPointF(11, 4), QPointF(28, 4), QPointF(21, 11)}));
        p.drawPolygon(QPolygonF({QPointF(21, 11), QPointF(28, 4), QPointF(28, 21), QPointF(21, 28)}));
        return true;
    }
    return false;
}

// A page with a folded corner: the picture of a theme icon when no theme is at hand.
void drawDocument(QPainter& p)
{
    p.drawPolygon(QPolygonF({QPointF(7, 3), QPointF(20, 3), QPointF(26, 9), QPointF(26, 29), QPointF(7, 29)}));
    p.drawLine(QPointF(20, 3), QPointF(20, 9));
    p.drawLine(QPointF(20, 9), QPointF(26, 9));
    for (double y : {14.0, 19.0, 24.0})
        p.drawLine(QPointF(11, y), QPointF(22, y));
}

QImage drawIcon(const QString& fileName, const QString& themeDir, const QColor& colour)
{
    const QString name = stem(fileName);
    if (const QImage fromTheme = themeIcon(themeDir, kThemeNames.value(name), colour); !fromTheme.isNull())
        return fromTheme;
    QImage image(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 1.6));
    static const QRegularExpression move("move_(up|down|left|right)$");
    static const QRegularExpression split("split-(view-)?(vertical|horizontal|[0-7])$");
    if (const auto m = move.match(name); m.hasMatch()) {
        p.setBrush(colour);
        drawArrow(p, m.captured(1));
        return image;
    }
    if (const auto m = split.match(name); m.hasMatch()) {
        drawLayout(p, m.captured(2));
        return image;
    }
    if (!drawOwnPicture(p, name, colour))
        drawDocument(p);
    return image;
}

QImage drawPicture(int width, int height, int titleSize, const QString& subtitle)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(60, 60, 60));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A scatter of points under the name, as a survey seen from above.
    quint32 seed = 1;
    for (int i = 0; i < width * height / 40; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const int x = int(seed % quint32(width));
        seed = seed * 1664525u + 1013904223u;
        const int y = int(seed % quint32(height));
        const int shade = 90 + (x * 120) / width;
        image.setPixelColor(x, y, QColor(shade / 2, shade, shade / 3));
    }
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(titleSize);
    p.setFont(font);
    p.setPen(kHover);
    p.drawText(QRect(0, 0, width, height * 2 / 3), Qt::AlignCenter, QStringLiteral("Vexal Viewer"));
    font.setBold(false);
    font.setPixelSize(titleSize / 3);
    p.setFont(font);
    p.setPen(kNormal);
    p.drawText(QRect(0, height / 2, width, height / 3), Qt::AlignCenter, subtitle);
    return image;
}

// Encoded in memory, then through the one writer. `path` is bytes, as the system names files.
bool save(const QImage& image, const std::string& path, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (buffer.open(QIODevice::WriteOnly) && image.save(&buffer, format)) {
        try {
            SafeFileWriter::writeFile(path, bytes.constData(), std::size_t(bytes.size()));
            return true;
        } catch (const SafeFileWriter::Error& e) {
            std::fprintf(stderr, "MakeIcons: %s\n", e.what());
            return false;
        }
    }
    std::fprintf(stderr, "MakeIcons: cannot write %s\n", path.c_str());
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    // Before any thread: temporaries go on Ctrl+C, and a file-size limit fails a write
    // (named in its error) instead of ending the program.
    InterruptCleanup::install();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    NumberText::holdCLocale(); // Qt set the user's locale just now (NumberText.h says why)
    const QStringList args = app.arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: MakeIcons <output dir> <theme dir or -> <icon file name>...\n");
        return 1;
    }
    const QString themeDir = args.at(2) == QLatin1String("-") ? QString() : args.at(2);
    if (themeDir.isEmpty() || !QDir(themeDir).exists())
        std::fprintf(stderr, "MakeIcons: no icon theme at '%s': every icon is drawn\n", qPrintable(args.at(2)));
    // The output folder and the icons' names by the bytes the command line gave: nothing here
    // converts a name (Qt's copy of the arguments loses a name of another encoding).
    const std::string out = std::string(argv[1]) + "/";
    for (const char* set : {"tlo_ciemne", "vexal_icon"}) {
        std::error_code error;
        std::filesystem::create_directories(out + set, error);
        if (error) {
            std::fprintf(stderr, "MakeIcons: cannot create %s%s: %s\n", out.c_str(), set, error.message().c_str());
            return 1;
        }
    }
    bool ok = true;
    for (int i = 3; i < argc; ++i) {
        const QString& name = args.at(i);
        ok = save(drawIcon(name, themeDir, kNormal), out + "tlo_ciemne/" + argv[i], "PNG") && ok;
        ok = save(drawIcon(name, themeDir, kHover), out + "vexal_icon/" + argv[i], "PNG") && ok;
    }
    QImage appIcon(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    appIcon.fill(QColor(100, 100, 100));
    {
        QPainter p(&appIcon);
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setBold(true);
        font.setPixelSize(24);
        p.setFont(font);
        p.setPen(kHover);
        p.drawText(QRect(0, 0, kSize, kSize), Qt::AlignCenter, QStringLiteral("V"));
    }
    // A PNG under the name the window expects: Qt reads pictures by their content.
    ok = save(appIcon, out + "AppIconSmall.ico", "PNG") && ok;
    ok = save(drawPicture(360, 120, 36, QStringLiteral("LiDAR workstation")), out + "logo-VexalViewer.png",
              "PNG") && ok;
    ok = save(drawPicture(480, 300, 48, QStringLiteral("LiDAR workstation")), out + "splash08-V.jpg", "JPG")
        && ok;
    return ok ? 0 : 1;
}
