#pragma once
// Project-file keys for the end-to-end tests that open a project: view 1's camera looking
// down on a square, and a document sheet shown over view 1, with or without its grid.
#include "Cameras/Camera.h"

#include <QColor>
#include <QSettings>

// View 1 looking straight down, orthographic, on the square from `low` to `high` on both axes
// (relative to the project's origin), as element 0 of "Cameras": a project's data is not
// fitted into the views.
inline void writeTopViewCamera(QSettings& qs, double low, double high)
{
    Camera camera;
    camera.setProjection(CAMERA_PROJECTION_ORTHO);
    const double middle = (low + high) / 2;
    camera.setCamera(CVector3d(middle, middle, 2000.0), CVector3d(0, 0, -1), CVector3d(0, 1, 0));
    SDoubleBBox box;
    box.m_XMin = box.m_YMin = low;
    box.m_XMax = box.m_YMax = high;
    box.m_ZMin = 0.0;
    box.m_ZMax = 600.0;
    camera.zoomBoundingBox(box, 800, 800);
    qs.beginWriteArray("Cameras", 1);
    qs.setArrayIndex(0);
    camera.writeToSettings(qs);
    qs.endArray();
}

// A document sheet shown over view 1: the survey's origin first, then the sheet's size (page
// millimetres), scale (world units per millimetre) and lower-left corner (relative to the
// origin), white, with 0.2 mm points. The group "Document" is left open for the items and
// item settings a test adds; the caller ends it.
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

// A project of only a square sheet over view 1, `sizeMM` on each side, from `low` to `high`
// of the survey's extent `e` on both axes (fractions; outside 0 to 1 it covers more than the
// survey), without a grid; items in the document's default black. For SurveyTopView, which
// lists the survey in it.
inline void writeBareSheetProject(const QString& file, double e, double sizeMM, double low, double high)
{
    QSettings qs(file, QSettings::IniFormat);
    qs.setValue("lowDiskSpaceGB", 0);
    beginShownSheet(qs, sizeMM, sizeMM, (high - low) * e / sizeMM, low * e, low * e, 255.0);
    qs.endGroup();
    qs.beginGroup("DocumentGrid");
    qs.setValue("enabled", false);
    qs.setValue("lineWidthSize", e / 2);
    qs.setValue("lineHeightSize", e / 2);
    qs.endGroup();
    qs.sync();
}

// The sheet over view 1, 200 mm square covering the survey of extent `e` with a tenth of it to
// spare on each side (the page tools need a sheet over the survey to work on).
inline void writeSheetOverSurvey(const QString& file, double e)
{
    writeBareSheetProject(file, e, 200.0, -0.1, 1.1);
}
