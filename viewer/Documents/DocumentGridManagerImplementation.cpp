/*
 * Draws the page's filled background, its labelled coordinate grid, the blank margins and the
 * frame, all in page millimetres measured from the sheet's lower left corner. Each drawing call
 * copies the view's page matrix, enters it as the local coordinate system, draws flat lines or
 * triangles and leaves it again; a view without a matrix draws nothing. Labels take another path:
 * their anchor is projected to pixels and printed as text. The kept settings feed every step, and
 * while the grid is drawn their font is switched to a pixel size for that view. The blank margins
 * have to be drawn after the points they hide, and the frame after the margins, or the strips
 * would paint over its edges.
 */
#include "Documents/DocumentGridManagerImplementation.h"

#include "Cameras/Camera.h"
#include "Common/ScopedInfo.h"
#include "Common/StringUtils.h"
#include "FunctionStack/FunctionContext.h"
#include "RenderingEngine/RenderingEngine.h"

#include <QFontMetrics>
#include <QSettings>

#include <cmath>

// Shared by all instances, in points. It holds the last valid size, so a font that arrives without
// a point size can still be given one.
double DocumentGridManagerImplementation::standardGridFontSize = 10.0;

// What one grid drawing needs. It refers to the view and page without copying them, so it must not
// outlive the render call. W, H and the margins L, R, U, D are page millimetres; s is world units
// per page millimetre, so a spacing of 50 world units at s = 0.5 lies 100 mm apart on paper.
struct DocumentGridManagerImplementation::Frame {
    const DocView& view;
    const PageSettings& page;
    CMatrix3d matrix;
    double W, H, L, R, U, D, s;
};

namespace {
// An interval of 0 means every line is labelled; passing it on unchanged would make the callers'
// modulo divide by zero.
int labelEvery(int interval) { return interval == 0 ? 1 : interval; }

// A zero, negative, infinite or NaN step, as from a zero spacing or scale, would keep the line
// loops from advancing or ending.
bool usableStep(double step) { return std::isfinite(step) && step > 0.0; }

// Takes two entries per line: start, then end. With fewer than two there is nothing to draw and no
// buffer is made; an odd last point is dropped.
void drawPageLines(RenderingEngine& engine, const QList<QPointF>& ends, const QColor& color)
{
    if (ends.size() < 2)
        return;
    const int count = int(ends.size()) / 2;
    VertexDataBuilderPtr builder = engine.getVertexDataBuilder(count * 2);
    for (int i = 0; i < count * 2; ++i)
        builder->xyz(float(ends[i].x()), float(ends[i].y()), 0.0f).rgba(color);
    engine.drawLines(engine.createVertexBuffer(builder), count);
}

void drawPageTriangles(RenderingEngine& engine, const QList<QPointF>& corners, const QColor& color)
{
    const int count = int(corners.size()) / 3;
    VertexDataBuilderPtr builder = engine.getVertexDataBuilder(count * 3);
    for (int i = 0; i < count * 3; ++i)
        builder->xyz(float(corners[i].x()), float(corners[i].y()), 0.0f).rgba(color);
    engine.drawTriangles(engine.createVertexBuffer(builder), count);
}

// The page matrix of the view, or false for a view id that has none.
bool pageMatrix(const DocView& view, const PageSettings& page, CMatrix3d& m)
{
    // A view id without an entry yields a null pointer, which is refused just like an id out of
    // range; m is left untouched in both cases.
    const QSharedPointer<CMatrix3d> matrix = page.localMatrixToView.value(view.viewId);
    if (!isDocumentViewId(view.viewId) || !matrix)
        return false;
    m = *matrix;
    return true;
}
} // namespace

DocumentGridManagerImplementation::DocumentGridManagerImplementation(QObject* parent, FunctionContext* ctx,
                                                                     const IDocCoords* c)
    : DocumentGridManager(parent), context(ctx), coords(c)
{
}

void DocumentGridManagerImplementation::repaint()
{
    if (context)
        context->getRenderingEngine().repaint();
}

void DocumentGridManagerImplementation::setGridTextColor(QColor textColor, QColor textBackgroundColor)
{
    settings.textColor = textColor;
    settings.textBackgroundColor = textBackgroundColor;
    repaint();
}

void DocumentGridManagerImplementation::setGridFont(QFont font)
{
    // A font sized in pixels reports a point size of -1; it then takes the last valid size.
    if (font.pointSizeF() > 0)
        standardGridFontSize = font.pointSizeF();
    else
        font.setPointSizeF(standardGridFontSize);
    settings.textFont = font;
    settings.fontSize = float(standardGridFontSize * kPointToMM);
    repaint();
}

// The first number serves the labels of the horizontal lines, the second those of the vertical
// lines.
void DocumentGridManagerImplementation::setDecimalPlacesGrid(int horizontal, int vertical)
{
    settings.decimalPlacesHorizntal = horizontal;
    settings.decimalPlacesVertical = vertical;
    repaint();
}

void DocumentGridManagerImplementation::setIntervalHorizontal(int interval)
{
    settings.intervalHorizontal = interval;
    repaint();
}

void DocumentGridManagerImplementation::setIntervalVertical(int interval)
{
    settings.intervalVertical = interval;
    repaint();
}

// Unlike the setters for the labels, the margin and spacing setters ask for no repaint, so a
// change shows at the next drawing.
void DocumentGridManagerImplementation::setCurrentGridOffsetHorizontal(double left, double right)
{
    settings.marginLeft = left * 10.0;
    settings.marginRight = right * 10.0;
}

void DocumentGridManagerImplementation::setCurrentGridOffsetVertical(double up, double down)
{
    settings.marginDown = down * 10.0;
    settings.marginUp = up * 10.0;
}

// The width is the distance between vertical lines, the height the distance between horizontal
// ones.
void DocumentGridManagerImplementation::setLineSize(double width, double height)
{
    settings.lineHeightSize = height;
    settings.lineWidthSize = width;
}

// Turns a page point into a pixel position through the page matrix and the camera, which must not
// be null. It relies on render having put the pixel-sized font into the settings.
TextToPrint DocumentGridManagerImplementation::label(const Frame& f, double x, double y, double value,
                                                     int decimals) const
{
    int px = 0, py = 0;
    f.view.camera->project(f.matrix * CVector3d(x, y, 0.0), f.view.width, f.view.height, px, py);
    TextToPrint text(px, py, StringUtils::DoubleToMilions(value, decimals));
    text.setColor(settings.textColor);
    text.background = QBrush(settings.textBackgroundColor);
    text.setFont(settings.textFont);
    text.mmFontSize = settings.fontSize;
    return text;
}

void DocumentGridManagerImplementation::render(RenderingEngine& engine, const DocView& view, const PageSettings& page)
{
    if (!settings.enabled || !view.camera)
        return;
    Frame f{view, page, CMatrix3d(), page.horizontalSizeInMM, page.verticalSizeInMM, settings.marginLeft,
            settings.marginRight, settings.marginUp, settings.marginDown, page.scale};
    if (!pageMatrix(view, page, f.matrix))
        return;
    settings.fontSize = float(standardGridFontSize * kPointToMM);
    // The floor on the pixel size avoids a division by zero and huge fonts at close zoom. A text
    // 3.5 mm high at scale 0.5 with 0.05 world units per pixel becomes 3.5 * 0.5 / 0.05 = 35
    // pixels.
    const double p = std::max(view.pixelSize, 0.002);
    const int pixels = qRound(standardGridFontSize * kPointToMM * page.scale / p);
    // Sized in pixels for this view while it draws; the settings keep their points.
    const QFont keptFont = settings.textFont;
    if (pixels > 0)
        settings.textFont.setPixelSize(pixels);
    // The grid gets the nearest hundredth of the depth range; whatever is drawn later in 0.01 to
    // 1.0 lies behind it under the usual depth test.
    engine.setDepthRange(0.0, 0.01);
    engine.enterLocalCoordinateSystem(f.matrix.m_Matrix);
    // Real heights make sense only when the camera's Z axis is exactly horizontal, so that the
    // page stands upright. Any tilt, or the relative grid type, labels the horizontal lines by
    // their distance from the lower margin instead.
    if (view.camera->getZAxis().m_Z != 0.0 || settings.verticalGridType == RelativeCoords) {
        ScopedInfo scope(QStringLiteral("DocumentGridManagerImplementation::render RelativeCoords"));
        drawVerticalGrid(engine, f, false);
        drawHorizontalGrid(engine, f);
    } else {
        ScopedInfo scope(QStringLiteral("DocumentGridManagerImplementation::render"));
        drawVerticalGrid(engine, f, true);
        drawHorizontalGridInExternalCoords(engine, f);
    }
    engine.exitLocalCoordinateSystem();
    engine.setDepthRange(0.01, 1.0);
    // Without this the pixel size of one view would stay in the settings and be saved or reused
    // for another.
    settings.textFont = keptFont;
}

// Vertical lines run from the left margin up to and including the right one, labelled with their
// distance from the left margin in both modes. The top edge is added here because the horizontal
// loops stop short of it.
void DocumentGridManagerImplementation::drawVerticalGrid(RenderingEngine& engine, const Frame& f, bool external)
{
    const bool fits = f.W >= f.L + f.R && f.H >= f.U + f.D;
    QList<QPointF> ends;
    const double step = settings.lineWidthSize / f.s;
    // The line limit keeps a tiny spacing on a large page from flooding the buffer and the text
    // output.
    if (fits && usableStep(step) && (f.W - f.L - f.R) / step < kMaxLines) {
        const QFontMetrics metrics(settings.textFont);
        for (int i = 0; i * step + f.L + f.R <= f.W; ++i) {
            const double x = f.L + i * step;
            ends << QPointF(x, f.D) << QPointF(x, f.H - f.U);
            if (i % labelEvery(settings.intervalVertical) == 0) {
                TextToPrint text = label(f, x, f.D, i * settings.lineWidthSize, settings.decimalPlacesVertical);
                // The metrics come from the pixel-sized font, so the shift follows the zoom.
                text.y -= metrics.height();
                text.setRotation(90.0);
                text.setAlignment(TextToPrint::LeftCenter);
                engine.print(text);
            }
        }
    }
    if (fits || external)
        ends << QPointF(f.L, f.H - f.U) << QPointF(f.W - f.R, f.H - f.U);
    drawPageLines(engine, ends, settings.lineColor);
}

void DocumentGridManagerImplementation::drawHorizontalGrid(RenderingEngine& engine, const Frame& f)
{
    const double step = settings.lineHeightSize / f.s;
    if (!(f.W >= f.L + f.R && f.H >= f.U + f.D) || !usableStep(step) || (f.H - f.U - f.D) / step >= kMaxLines)
        return;
    const QFontMetrics metrics(settings.textFont);
    const int shift = metrics.horizontalAdvance(QStringLiteral("A")) / 2;
    QList<QPointF> ends;
    // The strict comparison leaves out a line on the top margin, which drawVerticalGrid already
    // draws: with H = 200, margins of 10 and a step of 60, lines fall at 10, 70 and 130, not at
    // 190.
    for (int i = 0; i * step + f.U + f.D < f.H; ++i) {
        const double y = f.D + i * step;
        ends << QPointF(f.L, y) << QPointF(f.W - f.R, y);
        if (i % labelEvery(settings.intervalHorizontal) == 0) {
            TextToPrint text = label(f, f.L, y, i * settings.lineHeightSize, settings.decimalPlacesHorizntal);
            text.x -= shift;
            text.setAlignment(TextToPrint::RightCenter);
            engine.print(text);
        }
    }
    drawPageLines(engine, ends, settings.lineColor);
}

// Places horizontal lines at multiples of the spacing in the view's height, not at fixed distances
// from the margin. The global origin's height is added to the label only and does not move the
// lines.
void DocumentGridManagerImplementation::drawHorizontalGridInExternalCoords(RenderingEngine& engine, const Frame& f)
{
    const double step = settings.lineHeightSize / f.s;
    const double T = settings.lineHeightSize;
    if (!(f.W >= f.L + f.R) || !usableStep(step) || (f.H - f.U - f.D) / step >= kMaxLines)
        return;
    const QSharedPointer<CVector3d> origin = f.page.originToView.value(f.view.viewId);
    double z0 = origin ? origin->m_Z : 0.0;
    if (coords)
        z0 += coords->profileShiftOnZ(f.view.viewId);
    const double originZ = coords ? coords->globalOrigin().m_Z : 0.0;
    // The height at the lower margin, reduced to its remainder. With z0 = 103, D = 10, s = 0.5 and
    // T = 10 that height is 108, so r = 8, F = 2 and the first line lies 4 mm above the margin,
    // labelled 110 plus the global origin's height.
    const double r = std::fmod(z0 + f.D * f.s, T);
    const double F = T - r;
    const double first = F / f.s;
    const QFontMetrics metrics(settings.textFont);
    const int shift = metrics.horizontalAdvance(QStringLiteral("A")) / 2;
    QList<QPointF> ends;
    // fmod keeps the sign of its dividend, so below zero F exceeds a full step and the count must
    // start at -1. At a height of -3 with T = 10, F is 13; i = 0 gives 10, and only i = -1 gives
    // the line at 0.
    for (int i = r < 0.0 ? -1 : 0; i * step + f.D + first < f.H - f.U; ++i) {
        const double y = first + f.D + i * step;
        ends << QPointF(f.L, y) << QPointF(f.W - f.R, y);
        if (i % labelEvery(settings.intervalHorizontal) == 0) {
            TextToPrint text = label(f, f.L, y, originZ + i * T + z0 + f.D * f.s + F, settings.decimalPlacesHorizntal);
            text.x -= shift;
            text.setAlignment(TextToPrint::RightCenter);
            engine.print(text);
        }
    }
    drawPageLines(engine, ends, settings.lineColor);
}

void DocumentGridManagerImplementation::drawGridFrame(RenderingEngine& engine, const DocView& view,
                                                      const PageSettings& page)
{
    const double W = page.horizontalSizeInMM, H = page.verticalSizeInMM;
    const double L = settings.marginLeft, R = settings.marginRight, U = settings.marginUp, D = settings.marginDown;
    CMatrix3d m;
    if (!pointMaskState || !(W >= L + R && H >= U + D) || !pageMatrix(view, page, m))
        return;
    engine.enterLocalCoordinateSystem(m.m_Matrix);
    // Four separate segments, two points each: top, right, left and bottom edge of the grid area.
    drawPageLines(engine,
                  {QPointF(L, H - U), QPointF(W - R, H - U), QPointF(W - R, H - U), QPointF(W - R, D), QPointF(L, D),
                   QPointF(L, H - U), QPointF(L, D), QPointF(W - R, D)},
                  settings.lineColor);
    engine.exitLocalCoordinateSystem();
}

void DocumentGridManagerImplementation::drawBlankPointArea(RenderingEngine& engine, const DocView& view,
                                                           const PageSettings& page)
{
    CMatrix3d m;
    if (!pointMaskState || !pageMatrix(view, page, m))
        return;
    const double W = page.horizontalSizeInMM, H = page.verticalSizeInMM;
    const double L = settings.marginLeft, R = settings.marginRight, U = settings.marginUp, D = settings.marginDown;
    engine.enterLocalCoordinateSystem(m.m_Matrix);
    // Two triangles for each margin strip, in the page's background colour, so they blend into the
    // sheet while covering points outside the grid area. The strips overlap at the corners.
    drawPageTriangles(engine,
                      {// bottom
                       QPointF(0, 0), QPointF(W, D), QPointF(0, D), QPointF(W, 0), QPointF(W, D), QPointF(0, 0),
                       // left
                       QPointF(0, 0), QPointF(0, H), QPointF(L, H), QPointF(0, 0), QPointF(L, 0), QPointF(L, H),
                       // top
                       QPointF(0, H), QPointF(W, H - U), QPointF(0, H - U), QPointF(W, H), QPointF(W, H - U),
                       QPointF(0, H),
                       // right
                       QPointF(W, 0), QPointF(W, H), QPointF(W - R, H), QPointF(W, 0), QPointF(W - R, H),
                       QPointF(W - R, 0)},
                      page.backgroundColor);
    engine.exitLocalCoordinateSystem();
}

// Depends neither on the grid being enabled nor on the point mask, so the sheet is filled even
// when no grid is shown.
void DocumentGridManagerImplementation::renderPageBackground(RenderingEngine& engine, const DocView& view,
                                                             const PageSettings& page)
{
    CMatrix3d m;
    if (!pageMatrix(view, page, m))
        return;
    const double W = page.horizontalSizeInMM, H = page.verticalSizeInMM;
    engine.enterLocalCoordinateSystem(m.m_Matrix);
    drawPageTriangles(engine, {QPointF(0, 0), QPointF(W, 0), QPointF(W, H), QPointF(W, H), QPointF(0, H), QPointF(0, 0)},
                      page.backgroundColor);
    engine.exitLocalCoordinateSystem();
}

void DocumentGridManagerImplementation::writeToSettings(QSettings& qs)
{
    qs.beginGroup("DocumentGrid");
    // Saves the font in whole points, cutting 10.5 to 10, and changes the kept font as well. A
    // size below 1 is skipped, since QFont accepts only positive sizes.
    if (int(standardGridFontSize) > 0)
        settings.textFont.setPointSize(int(standardGridFontSize));
    settings.writeToSettings(qs);
    qs.setValue("pointMaskState", pointMaskState);
    qs.endGroup();
}

void DocumentGridManagerImplementation::readFromSettings(QSettings& qs)
{
    qs.beginGroup("DocumentGrid");
    settings.readFromSettings(qs);
    // A project without this key reads as false, which leaves the margins and the frame undrawn.
    pointMaskState = qs.value("pointMaskState").toBool();
    qs.endGroup();
    // Sent after the group is closed, so that listeners get the complete settings and may use qs
    // from its former group.
    emit gridSettingsChanged(settings);
}
