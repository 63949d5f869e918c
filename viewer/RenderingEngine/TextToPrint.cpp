/*
 * Places a queued text: alignedPosition shifts the anchor by half or all of the box's width and
 * height, and isOutsideViewport tests that result against the viewport's size.
 */
#include "RenderingEngine/TextToPrint.h"

TextToPrint::TextToPrint(int ax, int ay, const QString& t, const QRect& vp)
    : text(t), x(ax), y(ay), viewport(vp), scale(0.0)
{
}

// Leaves scale at its declared 1.0 and the viewport null, whereas the constructor above sets scale
// to 0.0.
TextToPrint::TextToPrint(int ax, int ay, const QString& t) : text(t), x(ax), y(ay) {}

QPoint TextToPrint::alignedPosition(double w, double h) const
{
    double ax = x;
    double ay = y;
    switch (alignment) {
    case LeftTop: break;
    case CenterTop: ax -= w / 2; break;
    case RightTop: ax -= w; break;
    case LeftCenter: ay += h / 2; break;
    case CenterCenter: ay += h / 2; ax -= w / 2; break;
    case RightCenter: ay += h / 2; ax -= w; break;
    case LeftBottom: ay += h; break;
    case CenterBottom: ay += h; ax -= w / 2; break;
    case RightBottom: ay += h; ax -= w; break;
    }
    return QPoint(int(ax), int(ay));
}

bool TextToPrint::isOutsideViewport(const QPoint& p, double w, double h) const
{
    if (rotation != 0.0)
        return false;
    return p.x() + w < 0 || p.x() > viewport.width() || p.y() + h < 0 || p.y() > viewport.height();
}
