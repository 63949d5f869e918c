/*
 * Turns a stored type name into a new page item by comparing it with fixed literals. A literal has
 * to stay equal to the name that projects were saved with, because any other spelling yields null
 * and the caller then gets no item.
 */
#include "Documents/DocItems/DocItemsFactory.h"

#include "Documents/DocItems/AltitudePoint.h"
#include "Documents/DocItems/Angle.h"
#include "Documents/DocItems/DocText.h"
#include "Documents/DocItems/Length.h"
#include "Documents/DocItems/Line.h"

DocItemPtr DocItemsFactory::create(const QString& typeName)
{
    if (typeName == QLatin1String("class DocText"))
        return DocItemPtr(new DocText(1));
    if (typeName == QLatin1String("class AltitudePoint"))
        return DocItemPtr(new AltitudePoint(1));
    if (typeName == QLatin1String("class Angle"))
        return DocItemPtr(new Angle(1));
    if (typeName == QLatin1String("class Length"))
        return DocItemPtr(new Length(1));
    if (typeName == QLatin1String("class Line"))
        return DocItemPtr(new Line(1));
    if (typeName == QLatin1String("class DottedLine"))
        return DocItemPtr(new DottedLine(1));
    return {};
}
