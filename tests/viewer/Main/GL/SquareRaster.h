#pragma once
// For the window tests that open a raster beside clouds: a north-up one-band GeoTIFF over a
// square, and where view 1 shows a box.
#include "Renderer/Renderer.h"
#include "Views/View.h"

#include <QRectF>
#include <QString>

#include <gdal.h>

#include <algorithm>
#include <vector>

// A north-up one-band GeoTIFF of 64 x 64 pixels over the square with that top-left corner and
// side.
inline bool writeSquareRaster(const QString& path, double left, double top, double side)
{
    GDALAllRegister();
    const int size = 64;
    GDALDatasetH ds =
        GDALCreate(GDALGetDriverByName("GTiff"), path.toUtf8().constData(), size, size, 1, GDT_Byte, nullptr);
    if (!ds)
        return false;
    double transform[6] = {left, side / size, 0.0, top, 0.0, -side / size};
    GDALSetGeoTransform(ds, transform);
    std::vector<unsigned char> pixels(size_t(size) * size, 200);
    const bool ok = GDALDatasetRasterIO(ds, GF_Write, 0, 0, size, size, pixels.data(), size, size, GDT_Byte, 1,
                                        nullptr, 0, 0, 0) == CE_None;
    GDALClose(ds);
    return ok;
}

// Where view 1 shows a box's corners (global coordinates relative to the origin, as the scene
// gives them): the pixel rectangle around them, y upward.
inline QRectF shownAt(Renderer& r, const SDoubleBBox& b)
{
    const ViewPtr v = r.getView(1);
    double left = 1e300, right = -1e300, bottom = 1e300, top = -1e300;
    for (int i = 0; i < 8; ++i) {
        int x = 0, y = 0;
        v->camera->project(CVector3d(i & 1 ? b.m_XMax : b.m_XMin, i & 2 ? b.m_YMax : b.m_YMin,
                                     i & 4 ? b.m_ZMax : b.m_ZMin),
                           v->width(), v->height(), x, y);
        left = std::min(left, double(x));
        right = std::max(right, double(x));
        bottom = std::min(bottom, double(y));
        top = std::max(top, double(y));
    }
    return QRectF(QPointF(left, bottom), QPointF(right, top));
}
