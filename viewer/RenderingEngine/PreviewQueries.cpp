/*
 * Answers quick questions about a view from sets of preview points: which lie in its visible
 * volume, their centre and box, and how deep the scene is at each cell of a square map. The depth
 * map is made in three passes that must keep their order: points are projected with the nearest
 * kept, ever coarser averages are built from the result, and the empty cells are filled from those
 * averages. Throughout, a depth of 0 means that no point fell there.
 */
#include "RenderingEngine/PreviewQueries.h"

#include "Common/BaseClass.h"
#include "VelkorGeometry/GeometricProc.h"

#include <algorithm>
#include <cstring>

namespace PreviewQueries {

DepthMapSharedPtr makeDepthArray(int cells)
{
    // The trailing parentheses zero the array, so a new map starts empty; an array needs delete[],
    // hence the custom deleter.
    return DepthMapSharedPtr(new float[size_t(cells)](), [](float* p) { delete[] p; });
}

DepthMapOverview makeOverview()
{
    DepthMapOverview levels;
    for (int res = MAP_RES / 2; res >= 1; res /= 2)
        levels << makeDepthArray(res * res);
    return levels;
}

Planes viewVolumePlanes(const SceneCamera& camera, double widthHeightRatio)
{
    // Half the visible height at distance 1, with h the half width; the orthographic volume takes
    // full sizes, hence the doubling.
    const double v = camera.frustumAt1;
    const double h = v * widthHeightRatio;
    Planes planes;
    if (camera.orthographic)
        GeometricProc::GetRectPlanes(camera.xAxis, camera.zAxis, camera.origin, 2 * h, 2 * v, planes);
    else
        GeometricProc::GetFrustumPlanes(camera.xAxis, camera.zAxis, camera.origin, -h, h, -v, v, 1, planes);
    return planes;
}

bool centerOfPointsInside(const Planes& planes, const QList<PreviewPoints>& sets, CVector3d& centre)
{
    CVector3d sum;
    qint64 n = 0;
    for (const PreviewPoints& set : sets)
        for (int i = 0; i < set.count; ++i)
            if (GeometricProc::IsPointInsidePlanes(set.points[i], planes)) {
                sum += set.points[i];
                ++n;
            }
    // With no point inside, centre keeps the caller's value and the division by zero is avoided.
    if (n == 0)
        return false;
    centre = sum * (1.0 / double(n));
    return true;
}

bool rangeOfPointsInside(const Planes& planes, const QList<PreviewPoints>& sets, SDoubleBBox& box, int limit)
{
    int accepted = 0;
    // The limit counts accepted points over all sets together, so early sets can use it up and
    // later ones then add nothing.
    for (const PreviewPoints& set : sets)
        for (int i = 0; i < set.count && accepted < limit; ++i) {
            const CVector3d& p = set.points[i];
            if (!GeometricProc::IsPointInsidePlanes(p, planes))
                continue;
            // The first accepted point replaces whatever the caller's box held; with none accepted
            // the box is left untouched.
            if (accepted++ == 0)
                box = SDoubleBBox{p.m_X, p.m_Y, p.m_Z, p.m_X, p.m_Y, p.m_Z};
            else
                GeometricProc::mergeBBoxWithPoint(box, p);
        }
    return accepted > 0;
}

SDoubleBBox boxInLocalSpace(const CMatrix3d& globalToLocal, PreviewPoints points)
{
    SDoubleBBox box;
    SDoubleBBox_init(box);
    for (int i = 0; i < points.count; ++i)
        GeometricProc::mergeBBoxWithPoint(box, globalToLocal * points.points[i]);
    return box;
}

void renderDepthMapInner(const SceneCamera& camera, double widthHeightRatio, float* depthMap, PreviewPoints pts)
{
    const CMatrix3d& m = camera.globalToCamera;
    // Map cells per camera unit at distance 1: a point frustumAt1 above the axis there lands
    // MAP_RES / 2 cells from the middle, at the map's edge.
    const double mapDepth = 0.5 * MAP_RES / camera.frustumAt1;
    for (int i = 0; i < pts.count; ++i) {
        const CVector3d c = m * pts.points[i];
        // The camera looks along negative Z, so this drops points behind it or nearer than the
        // near distance.
        if (c.m_Z >= -camera.nearDistance)
            continue;
        // Perspective shrinks with distance: at c.m_Z = -2 the scale is half of mapDepth. The
        // orthographic scale is the same at every depth.
        const double scale = camera.orthographic ? mapDepth : -mapDepth / c.m_Z;
        const double fx = MAP_RES / 2 + scale * c.m_X / widthHeightRatio;
        const double fy = MAP_RES / 2 + scale * c.m_Y;
        // Out of the int range (a point far off to the side): not in the map.
        if (!(fx > -1.0 && fx < MAP_RES && fy > -1.0 && fy < MAP_RES))
            continue;
        const int x = int(fx);
        const int y = int(fy);
        if (x < 0 || y < 0)
            continue;
        float& cell = depthMap[y * MAP_RES + x];
        const float depth = float(-c.m_Z);
        // The nearest point wins, whatever the order of points and sets; 0 has to be tested apart,
        // as it would otherwise pass for the nearest.
        if (cell == 0.0f || cell > depth)
            cell = depth;
    }
}

void buildOverview(const float* depthMap, DepthMapOverview& overview)
{
    // Existing levels are reused and every cell overwritten, so repeated calls need no new memory.
    if (overview.size() != kOverviewLevels)
        overview = makeOverview();
    const float* finer = depthMap;
    int finerRes = MAP_RES;
    for (int level = 0; level < kOverviewLevels; ++level) {
        const int res = finerRes / 2;
        float* out = overview[level].data();
        for (int y = 0; y < res; ++y)
            for (int x = 0; x < res; ++x) {
                const float v[4] = {finer[(2 * y) * finerRes + 2 * x], finer[(2 * y) * finerRes + 2 * x + 1],
                                    finer[(2 * y + 1) * finerRes + 2 * x], finer[(2 * y + 1) * finerRes + 2 * x + 1]};
                float sum = 0.0f;
                int n = 0;
                // Empty cells are left out of the average: 0, 4, 0, 6 gives 5, not 2.5. Four empty
                // cells stay 0.
                for (float f : v)
                    if (f != 0.0f) {
                        sum += f;
                        ++n;
                    }
                out[y * res + x] = n ? sum / float(n) : 0.0f;
            }
        // The next level averages this one, so each non-empty cell counts alike, however many
        // points it stands for.
        finer = out;
        finerRes = res;
    }
}

void fillHoles(float* depthMap, const DepthMapOverview& overview)
{
    for (int y = 0; y < MAP_RES; ++y)
        for (int x = 0; x < MAP_RES; ++x) {
            float& cell = depthMap[y * MAP_RES + x];
            // Tries the finest level first and stops at the first depth found. A hole at x = 5, y
            // = 3 looks at cell (2, 1) of level 1, then (1, 0) of level 2.
            for (int k = 1; cell == 0.0f && k <= kOverviewLevels && k <= overview.size(); ++k) {
                const int res = MAP_RES >> k;
                cell = overview[k - 1].data()[(y >> k) * res + (x >> k)];
            }
        }
}

void renderDepthMap(const SceneCamera& camera, double widthHeightRatio, const QList<PreviewPoints>& sets,
                    float* depthMap, DepthMapOverview& overview)
{
    // Clearing comes first because projection only replaces empty or farther cells; old depths
    // would survive.
    std::fill_n(depthMap, MAP_RES * MAP_RES, 0.0f);
    for (const PreviewPoints& set : sets)
        renderDepthMapInner(camera, widthHeightRatio, depthMap, set);
    // Built before the holes are filled, so the averages come from projected points alone.
    buildOverview(depthMap, overview);
    fillHoles(depthMap, overview);
}

} // namespace PreviewQueries
