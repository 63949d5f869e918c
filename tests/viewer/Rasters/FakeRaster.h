#pragma once
// A raster provider of one colour over a rectangle of the local plane, at any pixel size:
// the block is the part of the request over the rectangle on the request's pixel grid.
// Counts its requests; safe on the feed thread (it only reads its fixed values).
#include "Rasters/RasterProvider.h"

#include <QColor>

#include <atomic>
#include <cmath>
#include <vector>

class FakeRaster : public RasterProvider {
    Q_OBJECT
public:
    FakeRaster(QString name, SDoubleRect area, QColor color, bool wms = false)
        : name(std::move(name)), area(area), color(color), wms(wms) {}

    CMatrix3d GetTransformationMatrix() override
    {
        // One raster pixel per local unit, row 0 at the top.
        CMatrix3d m;
        m.m_Matrix[5] = -1.0;
        m.m_Matrix[12] = area.m_XMin;
        m.m_Matrix[13] = area.m_YMax;
        return m;
    }
    bool reset(const SDoubleRect& r, double p, CMatrix3d& toGlobal, TileCoords&) override
    {
        ++requests;
        block.clear();
        if (!(area.m_XMin < r.m_XMax && area.m_YMin < r.m_YMax && area.m_XMax > r.m_XMin && area.m_YMax > r.m_YMin))
            return false;
        const double x0 = r.m_XMin + std::floor((std::max(area.m_XMin, r.m_XMin) - r.m_XMin) / p) * p;
        const double x1 = r.m_XMin + std::ceil((std::min(area.m_XMax, r.m_XMax) - r.m_XMin) / p) * p;
        const double y1 = r.m_YMax - std::floor((r.m_YMax - std::min(area.m_YMax, r.m_YMax)) / p) * p;
        const double y0 = r.m_YMax - std::ceil((r.m_YMax - std::max(area.m_YMin, r.m_YMin)) / p) * p;
        cols = int(std::lround((x1 - x0) / p));
        rows = int(std::lround((y1 - y0) / p));
        block.assign(size_t(cols) * rows, SRGBA(std::uint8_t(color.blue()), std::uint8_t(color.green()),
                                                std::uint8_t(color.red()), std::uint8_t(color.alpha())));
        toGlobal = CMatrix3d();
        toGlobal.m_Matrix[0] = p;
        toGlobal.m_Matrix[5] = -p;
        toGlobal.m_Matrix[12] = x0;
        toGlobal.m_Matrix[13] = y1;
        return true;
    }
    bool getPixels(SIntRect& rect, SRGBA*& pixels) override
    {
        if (block.empty())
            return false;
        rect = SIntRect{0, 0, cols, rows};
        pixels = block.data();
        return true;
    }
    int getWidth() override { return int(area.m_XMax - area.m_XMin); }
    int getHeight() override { return int(area.m_YMax - area.m_YMin); }
    bool isWMS() override { return wms; }
    QString getName() override { return name; }

    QString name;
    SDoubleRect area;
    QColor color;
    bool wms;
    std::atomic<int> requests{0};

private:
    std::vector<SRGBA> block;
    int cols = 0;
    int rows = 0;
};
