/*
 * Stores the item's text and decides whether a pointer lies on a label. Only the text key is
 * handled here, so a derived class calls DocItem's read and write itself, as Angle does.
 */
#include "Documents/DocItems/DescribedDocItem.h"

#include <QFontMetrics>
#include <QSettings>

#include <algorithm>
#include <cmath>

void DescribedDocItem::writeToSettings(QSettings& qs)
{
    qs.setValue("text", text);
}

void DescribedDocItem::readFromSettings(QSettings& qs)
{
    text = qs.value("text").toString();
}

bool DescribedDocItem::checkTextHit(const CVector3d& globalCoords, const DocView& view, const TextToPrint& label) const
{
    if (!isVisibleForView(view.viewId))
        return false;
    const QFontMetrics metrics(label.font);
    // The minimum width leaves an empty or very narrow label something to hit.
    const int w = std::max(metrics.horizontalAdvance(label.text), 10);
    const int h = metrics.height();
    const QPoint v = view.project(toRender(globalCoords, view));
    const int x = label.x, y = label.y;
    const double a = label.rotation * 0.017453;
    const double dx = v.x() - x, dy = v.y() - y;
    // Turning the pointer instead of the box keeps the final test axis-aligned. At a rotation of
    // 90, a pointer 10 above the anchor's y value lands 10 below its x value.
    const int rx = x + int(dx * std::cos(a) - dy * std::sin(a));
    const int ry = y + int(dx * std::sin(a) + dy * std::cos(a));
    int px = x, py = y;
    switch (label.alignment) {
    case TextToPrint::LeftTop: py = y - h; break;
    case TextToPrint::CenterTop: px = x - w / 2; py = y - h; break;
    case TextToPrint::RightTop: px = x - w; py = y - h; break;
    case TextToPrint::LeftCenter: py = y - h / 2; break;
    case TextToPrint::CenterCenter: px = x - w / 2; py = y - h / 2; break;
    case TextToPrint::RightCenter: px = x - w; py = y - h / 2; break;
    case TextToPrint::LeftBottom: break;
    case TextToPrint::CenterBottom: px = x - w / 2; break;
    case TextToPrint::RightBottom: px = x - w; break;
    }
    return px <= rx && rx <= px + w && py <= ry && ry <= py + h;
}
