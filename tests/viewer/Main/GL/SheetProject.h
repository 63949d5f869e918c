#pragma once
// The project-file keys of a document sheet shown over view 1, for the end-to-end tests that
// open such a project: the survey's origin first, then the sheet's size (page millimetres),
// scale (world units per millimetre) and lower-left corner (relative to the origin), white,
// with 0.2 mm points. The group "Document" is left open for the items and item settings a
// test adds; the caller ends it.
#include <QColor>
#include <QSettings>

inline void beginShownSheet(QSettings& qs, double widthMM, double heightMM, double scale, double cornerX,
                            double cornerY, double cornerZ)
{
    qs.setValue("originX", 512000.0);
    qs.setValue("originY", 5403000.0);
    qs.setValue("originZ", 0.0);
    qs.setValue("Document/currentViewId", 1);
    qs.beginGroup("Document");
    qs.setValue("enabled", true);
    qs.setValue("viewId", 1);
    qs.setValue("horizontalSizeInMM", widthMM);
    qs.setValue("verticalSizeInMM", heightMM);
    qs.setValue("scale", scale);
    qs.setValue("pointSizeInMM", 0.2);
    qs.setValue("backgroundColor", QColor(Qt::white));
    qs.setValue("origin_x", cornerX);
    qs.setValue("origin_y", cornerY);
    qs.setValue("origin_z", cornerZ);
}
