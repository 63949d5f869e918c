#include "Histograms/DensityColoring.h"

#include <QPainter>

#include <climits>
#include <cstring>
#include <cmath>

long linear_colorizer(std::uint8_t* colors, const std::uint32_t* values, long count, const std::uint8_t* palette,
                      int size, const double* vals, double limit, long range)
{
    double sumv = 0;
    for (int j = 0; j < size; ++j)
        sumv += std::fabs(vals[j]);
    const bool threshold = limit > 0 && sumv > 0;
    const unsigned long step = range < 1 ? 1ul : static_cast<unsigned long>(range);
    for (long i = 0; i < count; ++i) {
        const std::uint32_t v = values[i];
        int j = size - 1;
        if (threshold) {
            for (int k = 0; k < size; ++k) {
                if (double(v) < vals[k] * limit) {
                    j = k;
                    break;
                }
            }
        } else {
            j = int(std::min<unsigned long>(v / step, static_cast<unsigned long>(size - 1)));
        }
        colors[3 * i] = palette[3 * j];
        colors[3 * i + 1] = palette[3 * j + 1];
        colors[3 * i + 2] = palette[3 * j + 2];
    }
    return count;
}

SDensityScale SDensityScale::of(const SDensityPalette& palette, double cellSize, double level)
{
    SDensityScale s;
    const int cz = palette.size();
    s.pallimit = cellSize * cellSize * level;
    const double d = 2.0 * cz > s.pallimit ? double(cz / 2) : 1.0;
    s.palitemrange = s.pallimit / d;
    for (double v : palette.values)
        s.sumv += std::fabs(v);
    return s;
}

long SDensityScale::linearRange() const
{
    if (!std::isfinite(palitemrange) || palitemrange >= double(INT_MAX) || palitemrange <= double(INT_MIN))
        return 0;
    return long(palitemrange);
}

void SDensityLegend::row(std::uint32_t r, std::uint8_t* out) const
{
    if (r >= std::uint32_t(drawn.height())) {
        std::memset(out, 0, 400);
        return;
    }
    const std::uint8_t* rgb = drawn.constScanLine(int(r));
    for (int i = 0; i < 100; ++i) {
        std::memcpy(out + 4 * i, rgb + 3 * i, 3);
        out[4 * i + 3] = 255;
    }
}

SDensityLegend::Rows SDensityLegend::rowsFor(int entries, std::uint32_t gridHeight)
{
    int bar = int(gridHeight / std::uint32_t(entries + 2));
    std::uint32_t height = gridHeight;
    if (bar > 24) {
        bar = 24;
    } else if (bar < 10) {
        bar = 10;
        height = std::uint32_t(entries + 2) * 10;
    }
    return {height, bar};
}

SDensityLegend densityLegend(const SDensityPalette& palette, const SDensityScale& scale, double cellSize, double level,
                     std::uint32_t gridHeight)
{
    const int cz = palette.size();
    const auto [height, rh] = SDensityLegend::rowsFor(cz, gridHeight);
    const std::uint32_t drawn = std::min<std::uint32_t>(height, std::uint32_t(cz + 2) * std::uint32_t(rh));
    QImage legend(100, int(drawn), QImage::Format_RGB888);
    const auto& background = SDensityLegend::kBackground;
    legend.fill(QColor(background[0], background[1], background[2]));
    QPainter painter(&legend);
    painter.setPen(Qt::white);
    for (int i = 0; i < cz; ++i) {
        const QColor colour(palette.rgb[std::size_t(3 * i)], palette.rgb[std::size_t(3 * i + 1)],
                            palette.rgb[std::size_t(3 * i + 2)]);
        painter.setBrush(colour);
        painter.drawRect(0, (i + 1) * rh, 40, rh);
        if (i + 1 < cz) {
            const double label = scale.sumv > 0 && level > 0 ? level * palette.values[std::size_t(i)]
                                                             : i * scale.palitemrange / (cellSize * cellSize);
            painter.drawText(44, (i + 2) * rh + rh / 2, QString::number(label, 'g', 6));
        }
    }
    painter.end();
    return SDensityLegend{legend, height};
}
