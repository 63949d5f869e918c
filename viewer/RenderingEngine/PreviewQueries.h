#pragma once
// Where the data is, answered from the scene's CPU previews without reading the caches: the
// centre of the preview points inside a camera's view volume (the rotation pivot), the box of
// the first points inside a section, the box of the scene sample in a local frame, and the
// 256 x 256 depth map of the nearest preview points with its overview and hole filling (the
// depth under the mouse). Plain functions over arrays; any thread.
#include "Common/GeometryStructs.h"
#include "RenderingEngine/SceneCamera.h"
#include "VelkorGeometry/CPlane.h"

#include <QList>
#include <QSharedPointer>

using DepthMapSharedPtr = QSharedPointer<float>;
using DepthMapOverview = QList<DepthMapSharedPtr>;

// A run of preview points.
struct PreviewPoints {
    const CVector3d* points = nullptr;
    int count = 0;
};

namespace PreviewQueries {

inline constexpr int MAP_RES = 256;
inline constexpr int kOverviewLevels = 8; // 128 x 128 down to 1 x 1
inline constexpr int kRangePointLimit = 500;

// A float array for a depth map or one overview level (array delete), zeroed.
DepthMapSharedPtr makeDepthArray(int cells);
// The eight overview levels, allocated.
DepthMapOverview makeOverview();

// The planes of the camera's view volume for a view of this width / height ratio.
Planes viewVolumePlanes(const SceneCamera& camera, double widthHeightRatio);
// The mean of the points inside the planes; false when none is.
bool centerOfPointsInside(const Planes& planes, const QList<PreviewPoints>& sets, CVector3d& centre);
// The box of the first `limit` points inside the planes, walked in order; false when none.
bool rangeOfPointsInside(const Planes& planes, const QList<PreviewPoints>& sets, SDoubleBBox& box,
                         int limit = kRangePointLimit);
// The box of the points carried by the matrix; the empty box when there are none.
SDoubleBBox boxInLocalSpace(const CMatrix3d& globalToLocal, PreviewPoints points);

// Enters the points in front of the near plane into the full map: the nearest depth
// (distance along the viewing direction) wins in each cell.
void renderDepthMapInner(const SceneCamera& camera, double widthHeightRatio, float* depthMap,
                         PreviewPoints points);
// Each level's cell is the mean of the non-zero cells of the 2 x 2 block below it.
void buildOverview(const float* depthMap, DepthMapOverview& overview);
// Each empty cell of the full map takes the first non-zero covering cell, finest first.
void fillHoles(float* depthMap, const DepthMapOverview& overview);
// All of it: clear, enter every set, overview, holes.
void renderDepthMap(const SceneCamera& camera, double widthHeightRatio, const QList<PreviewPoints>& sets,
                    float* depthMap, DepthMapOverview& overview);

} // namespace PreviewQueries
