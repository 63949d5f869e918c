// Camera: the per-frame fit of near and far to the scene, the stereo depth range with the
// automatic eye separation, and the left and right eye matrices.
#include "Cameras/Camera.h"

#include "Cameras/detail/CameraMath.h"
#include "VelkorGeometry/GeometricProc.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// Start values of the nearest and farthest box depth: what remains when no part of the
// box is visible.
constexpr double kNoDepth = 9999999.0;

// Corners 0-3 follow the outline of the lower face, 4-7 that of the upper face.
std::array<CVector3d, 8> boxCorners(const SDoubleBBox& b)
{
    return {CVector3d(b.m_XMin, b.m_YMin, b.m_ZMin), CVector3d(b.m_XMax, b.m_YMin, b.m_ZMin),
            CVector3d(b.m_XMax, b.m_YMax, b.m_ZMin), CVector3d(b.m_XMin, b.m_YMax, b.m_ZMin),
            CVector3d(b.m_XMin, b.m_YMin, b.m_ZMax), CVector3d(b.m_XMax, b.m_YMin, b.m_ZMax),
            CVector3d(b.m_XMax, b.m_YMax, b.m_ZMax), CVector3d(b.m_XMin, b.m_YMax, b.m_ZMax)};
}

Planes allBut(const Planes& planes, std::size_t skipped)
{
    Planes others;
    for (std::size_t i = 0; i < planes.size(); ++i)
        if (i != skipped)
            others.push_back(planes[i]);
    return others;
}

struct Edge {
    CVector3d from;
    CVector3d to;
};

// For each plane in order and each edge in order: the point where the edge crosses the
// plane, when it lies on the edge and inside all the other planes.
template <std::size_t N>
void appendCrossings(const Planes& planes, const std::array<Edge, N>& edges, QVector<CVector3d>& points)
{
    CVector3d hit;
    bool onSegment = false;
    for (std::size_t i = 0; i < planes.size(); ++i) {
        const Planes others = allBut(planes, i);
        for (const Edge& e : edges) {
            if (GeometricProc::LinePlaneIntersection(e.from, e.to, planes[i], &hit, &onSegment)
                && onSegment && GeometricProc::PointInsidePlanes(hit, others))
                points.append(hit);
        }
    }
}

} // namespace

bool Camera::hasChanged()
{
    // Written so that a NaN on either side counts as a change.
    if (!(m_stereoSeparation == m_lastStereoSeparation)) {
        m_lastStereoSeparation = m_stereoSeparation;
        return true;
    }
    return top().hasChanged;
}

void Camera::modifyStereoSeparation(double separation)
{
    m_stereoSeparation = separation;
}

void Camera::applyChanges(const SDoubleBBox& sceneBBox, int width, int height)
{
    top().hasChanged = false;
    computeNearFar(sceneBBox, width, height);
    computeDirectionNames();
    computeEyeMatrices();
}

void Camera::computeNearFar(const SDoubleBBox& sceneBBox, int width, int height)
{
    // The sphere around the box, 10 % larger: a near depth below 0 means the eye is in it.
    const double r = CameraMath::framedRadius(sceneBBox);
    const double z = (getGlobalToCamera() * CameraMath::centreOf(sceneBBox)).m_Z;
    m_nearPlane = -(z + 1.1 * r);
    m_farPlane = std::max(m_nearPlane, -(z - 1.1 * r));
    if (m_projectionType == CAMERA_PROJECTION_STEREO)
        computeStereoRange(sceneBBox, width, height);
}

void Camera::computeStereoRange(const SDoubleBBox& sceneBBox, int width, int height)
{
    double zMax = -kNoDepth;
    double zMin = kNoDepth;
    for (const CVector3d& p : getVisibleBBoxPoints(sceneBBox, width, height)) {
        const double z = (getGlobalToCamera() * p).m_Z;
        zMax = std::max(zMax, z);
        zMin = std::min(zMin, z);
    }
    const double nearest = -zMax;
    const double farthest = -zMin;

    // The wanted separation in whole pixels, as global units at the nearest depth, capped
    // by the view's tilt: looking down needs less than looking along the ground.
    const double pixels = std::trunc(10.0 * m_stereoSeparation);
    double s = pixels / width * (double(width) / height) * m_frustum * nearest * 2.0;
    const double tilt = 1.0 - getZAxis().DotProduct(CVector3d(0, 0, 1));
    const double sMax = m_stereoSeparation * 8.0 * (0.2 + tilt * 8.0 / 10.0);
    if (s > sMax)
        s = sMax;
    // Equal to s * F / (F - N): a nearest depth of 0 or a box seen at one depth gives no
    // number, and the eyes then keep their previous separation.
    const double separation = -(s * farthest / nearest) / (1.0 - farthest / nearest);
    if (std::isfinite(separation))
        m_eyeSeparation = separation;
    m_bboxFarPlane = farthest;
    m_bboxNearPlane = nearest;
}

QVector<CVector3d> Camera::getVisibleBBoxPoints(const SDoubleBBox& bbox, int width, int height) const
{
    const double ratio = ratioOf(width, height);
    const QList<CPlane> frustumList = getClippingPlanes(width, height, 1.0);
    const Planes frustum(frustumList.begin(), frustumList.end());
    Planes box; // inward, a point on a face counts as inside
    GeometricProc::GetBBoxPlanes(bbox, box);
    const std::array<CVector3d, 8> corners = boxCorners(bbox);
    const CMatrix3d& c2g = getCameraToGlobal();

    // The four edges of the viewing volume, in the order (-,-), (+,-), (+,+), (-,+).
    const double signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    std::array<Edge, 4> viewEdges;
    for (int i = 0; i < 4; ++i) {
        const double sx = signs[i][0] * ratio * m_frustum;
        const double sy = signs[i][1] * m_frustum;
        if (isOrtho()) {
            viewEdges[i] = {c2g * CVector3d(sx, sy, -m_nearPlane), c2g * CVector3d(sx, sy, -m_farPlane)};
        } else {
            viewEdges[i] = {getOrigin(),
                            c2g * CVector3d(sx * m_farPlane, sy * m_farPlane, -m_farPlane)};
        }
    }

    QVector<CVector3d> points;
    // Where the edges of the viewing volume pierce the box's faces.
    appendCrossings(box, viewEdges, points);
    // Where the box's edges pierce the sides of the viewing volume.
    std::array<Edge, 12> boxEdges;
    int n = 0;
    for (int face = 0; face < 2; ++face)
        for (int j = 0; j < 4; ++j)
            boxEdges[n++] = {corners[face * 4 + j], corners[face * 4 + (j + 1) % 4]};
    for (int j = 0; j < 4; ++j)
        boxEdges[n++] = {corners[j], corners[j + 4]};
    appendCrossings(frustum, boxEdges, points);
    for (const CVector3d& corner : corners)
        if (GeometricProc::PointInsidePlanes(corner, frustum))
            points.append(corner);
    return points;
}

void Camera::computeEyeMatrices()
{
    MatrixSet& set = top();
    const CVector3d offset = getXAxis() * (m_eyeSeparation / 2.0);
    set.leftCameraToGlobalMatrix = set.cameraToGlobalMatrix;
    set.leftCameraToGlobalMatrix.SetTranslation(set.cameraToGlobalMatrix.GetTranslation() - offset);
    set.rightCameraToGlobalMatrix = set.cameraToGlobalMatrix;
    set.rightCameraToGlobalMatrix.SetTranslation(set.cameraToGlobalMatrix.GetTranslation() + offset);
    set.leftGlobalToCameraMatrix = set.leftCameraToGlobalMatrix.GetInverted();
    set.rightGlobalToCameraMatrix = set.rightCameraToGlobalMatrix.GetInverted();
}
