/*
 * Draws, hit-tests and stores a text anchored at one global point. Drawing and picking both build
 * the label through prepareTextToPrint, so the area that answers a click follows the label as it
 * is drawn.
 */
#include "Documents/DocItems/DocText.h"

#include "RenderingEngine/RenderingEngine.h"
#include "VelkorGeometry/GeometryQSSerializer.h"

#include <QSettings>

TextToPrint DocText::prepareTextToPrint(const DocView& view) const
{
    return makeLabel(view.project(toRender(position, view)), text, TextToPrint::CenterBottom, rotation);
}

void DocText::render(RenderingEngine& engine, const DocView& view, bool) const
{
    if (!isVisibleForView(view.viewId))
        return;
    engine.print(prepareTextToPrint(view));
}

bool DocText::checkHit(const CVector3d& globalCoords, const DocView& view) const
{
    return isVisibleForView(view.viewId) && checkTextHit(globalCoords, view, prepareTextToPrint(view));
}

void DocText::writeToSettings(QSettings& qs)
{
    DocItem::writeToSettings(qs);
    DescribedDocItem::writeToSettings(qs);
    GeometryQSSerializer::writeVector3d(position, "position", qs);
    qs.setValue("rotation", rotation);
}

void DocText::readFromSettings(QSettings& qs)
{
    DocItem::readFromSettings(qs);
    DescribedDocItem::readFromSettings(qs);
    // A position that cannot be read leaves the current one, while a missing rotation becomes 0,
    // since an invalid QVariant converts to 0.0.
    position = GeometryQSSerializer::readVector3d("position", qs).value_or(position);
    rotation = qs.value("rotation").toDouble();
}
