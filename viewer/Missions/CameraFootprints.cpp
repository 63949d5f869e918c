// The photo footprints of a camera: at each photo a V of two arms, 36 degrees apart,
// opening along the photo's heading (clockwise from +y), flat at the photo's height. A
// mission of many photos draws only every step-th photo of each camera.
#include "Missions/Mission.h"

#include <cmath>

namespace {
constexpr double PHOTO_SWIFT_ANGLE = -0.5;
constexpr double PHOTO_WIDTH_ANGLE = 0.1;
constexpr int kFootprintBudget = 20000; // wedges a mission of more than twice as many photos gets
} // namespace

void CameraInfo::reset()
{
    const int total = m_style.totalImages;
    if (total > 2 * kFootprintBudget) {
        mVerticesStep = total / kFootprintBudget;
        mVerticesLeft = total / mVerticesStep;
    } else {
        mVerticesStep = 1;
        mVerticesLeft = total;
    }
    if (mVerticesLeft % 2 != 0)
        --mVerticesLeft;
}

int CameraInfo::getVertices(float*& coords, unsigned char*& colors)
{
    const double length = m_style.footprintInMeters ? m_style.footprintMeters : 1.0;
    if (mVerticesLeft <= 0)
        return 0;
    const size_t budget = size_t(mVerticesLeft);
    mCoords.reset(new float[budget * 4 * 3]);
    mColors.reset(new unsigned char[budget * 4 * 4]);
    const CVector3d& o = m_style.origin;
    const SRGBA c = m_style.footprintLine;
    const double correction = calibration.AttitudeCorrections_HRP.getX();
    size_t records = 0;
    size_t v = 0;
    auto put = [&](double x, double y, double z) {
        mCoords[v * 3] = float(x);
        mCoords[v * 3 + 1] = float(y);
        mCoords[v * 3 + 2] = float(z);
        mColors[v * 4] = c.r;
        mColors[v * 4 + 1] = c.g;
        mColors[v * 4 + 2] = c.b;
        mColors[v * 4 + 3] = 255;
        ++v;
    };
    for (size_t i = 0; i < images.size() && records < budget; ++i) {
        if (i % size_t(mVerticesStep) != 0)
            continue;
        const CameraImage& image = images[i];
        const double cx = image.Xyz.getX() - o.m_X, cy = image.Xyz.getY() - o.m_Y, cz = image.Xyz.getZ() - o.m_Z;
        const double h = (image.Hrp.getX() + correction) * M_PI / 180.0;
        const double a = (PHOTO_SWIFT_ANGLE + PHOTO_WIDTH_ANGLE) * M_PI + h;
        const double b = (PHOTO_SWIFT_ANGLE - PHOTO_WIDTH_ANGLE) * M_PI + h;
        put(cx, cy, cz);
        put(cx + length * std::cos(a), cy - length * std::sin(a), cz);
        put(cx, cy, cz);
        put(cx + length * std::cos(b), cy - length * std::sin(b), cz);
        ++records;
    }
    mVerticesLeft = 0;
    coords = mCoords.get();
    colors = mColors.get();
    return int(4 * records);
}
