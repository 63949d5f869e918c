// Camera: placing, turning, panning, zooming and fitting, the projection switch and the
// direction names.
#include "Cameras/Camera.h"

#include "Cameras/DepthPicker.h"
#include "Cameras/detail/CameraMath.h"
#include "VelkorGeometry/CQuaternion.h"
#include "VelkorGeometry/GeometricProc.h"

#include <algorithm>
#include <cmath>

namespace {

using CameraMath::kPi;
using CameraMath::centreOf;
// Near 180 degrees the tangent of the half angle grows without bound; at 170 it is still about
// 11.4.
constexpr double kMaxFieldOfView = 170.0 * kPi / 180.0;

CMatrix3d translation(const CVector3d& v)
{
    CMatrix3d m;
    m.SetTranslation(v);
    return m;
}

} // namespace

// Writes both matrices together, so that each stays the inverse of the other. Direction names and
// followers are not touched here: callers refresh them.
void Camera::setTopCameraToGlobal(const CMatrix3d& cameraToGlobal)
{
    MatrixSet& set = top();
    set.cameraToGlobalMatrix = cameraToGlobal;
    set.globalToCameraMatrix = cameraToGlobal.GetInverted();
    set.hasChanged = true;
}

// Keeps the axes and replaces only the translation. Followers are not told, so a caller can change
// more first and hand the view on once.
void Camera::placeEye(const CVector3d& position)
{
    CMatrix3d m = getCameraToGlobal();
    m.SetTranslation(position);
    setTopCameraToGlobal(m);
}

// Builds a right-handed frame whose z axis points backward, against the viewing direction. Looking
// along (0,1,0) with up (0,0,1) gives z = (0,-1,0), x = (1,0,0) and y = (0,0,1). Up need not be
// perpendicular to the direction, but must not be parallel to it: their cross product would be
// zero and leave no x axis.
void Camera::setCamera(const CVector3d& position, const CVector3d& direction, const CVector3d& up)
{
    if (m_isRotationLocked)
        return;
    const CVector3d u = up.GetNormalized();
    const CVector3d z = direction.GetNormalized() * -1.0;
    const CVector3d x = u.CrossProduct(z).GetNormalized();
    const CVector3d y = z.CrossProduct(x).GetNormalized();
    CMatrix3d m;
    m.SetXAxis(x);
    m.SetYAxis(y);
    m.SetZAxis(z);
    m.SetTranslation(position);
    setTopCameraToGlobal(m);
    computeDirectionNames();
    updateLinkedCameras();
}

void Camera::setCamera(const CVector3d& position, const CVector3d& direction, const CVector3d& up,
                       double verticalFieldOfViewDegrees)
{
    // The angle and its half tangent are set before the call below, because that call hands the
    // view to the followers. 90 degrees gives a frustum of 1.
    m_verticalFieldOfView = verticalFieldOfViewDegrees * kPi / 180.0;
    m_frustum = std::tan(m_verticalFieldOfView / 2.0);
    m_projectionType = CAMERA_PROJECTION_PERSPECTIVE;
    setCamera(position, direction, up);
}

// Stores a name only and turns nothing. The name lasts until computeDirectionNames finds a frame
// that matches no preset.
void Camera::setDirection(CameraDirection direction)
{
    m_givenDirectionName = directionName(direction);
}

void Camera::computeDirectionNames()
{
    // Exact comparisons: a frame that differs from a preset by rounding is "Free".
    struct Named {
        CVector3d axis;
        CameraDirection direction;
    };
    // The isometric viewing axes are unit vectors of equal components.
    static const double t = std::tan(kPi / 6.0);
    // The axes are compared with the camera's backward z axis, so the top view is +Z: the eye is
    // above and looks down.
    static const Named kPresets[] = {
        {CVector3d(0, 0, 1), CAMERA_DIRECTION_TOP},
        {CVector3d(0, 0, -1), CAMERA_DIRECTION_BOTTOM},
        {CVector3d(1, 0, 0), CAMERA_DIRECTION_RIGHT},
        {CVector3d(-1, 0, 0), CAMERA_DIRECTION_LEFT},
        {CVector3d(0, 1, 0), CAMERA_DIRECTION_BACK},
        {CVector3d(0, -1, 0), CAMERA_DIRECTION_FRONT},
        {CVector3d(-t, -t, t), CAMERA_DIRECTION_ISOMETRIC},
        {CVector3d(t, t, t), CAMERA_DIRECTION_ISOMETRIC_BACK},
    };
    const CVector3d z = getZAxis();
    for (const Named& preset : kPresets) {
        // Two unit vectors have a dot product of 1 only when they coincide. A match leaves the
        // given name alone.
        if (z.DotProduct(preset.axis) == 1.0) {
            m_calculatedDirectionName = directionName(preset.direction);
            return;
        }
    }
    m_calculatedDirectionName = directionName(CAMERA_DIRECTION_FREE);
    m_givenDirectionName = m_calculatedDirectionName;
}

// m_frustum is half the view height in global units when orthographic, and the tangent of half the
// angle otherwise. Converting at the middle depth keeps the size of what lies there: 10 with
// depths 20 to 30 becomes 10 / 25 = 0.4, and back again 0.4 * 25 = 10. Between perspective and
// stereo it stays as it is.
void Camera::setProjection(CameraProjectionType projection)
{
    const double midDepth = (m_nearPlane + m_farPlane) / 2.0;
    if (isOrtho() && projection != CAMERA_PROJECTION_ORTHO) {
        if (m_nearPlane < 0.0) {
            // The eye is inside the scene: step back so that the scene lies in front of it.
            const double d = std::fabs(2.0 * m_nearPlane);
            // Dividing by the step itself keeps the size in the plane where the eye stood. A near
            // depth of -5 gives a step of 10, which puts the near depth at 5.
            m_frustum /= d;
            placeEye(getCameraToGlobal() * CVector3d(0, 0, d));
        } else {
            m_frustum /= midDepth;
        }
        // The frustum is derived again from the angle, so that both agree when the cap applies: 20
        // would mean about 174 degrees and becomes 170.
        m_verticalFieldOfView = std::min(kMaxFieldOfView, 2.0 * std::atan(m_frustum));
        m_frustum = std::tan(m_verticalFieldOfView / 2.0);
    } else if (!isOrtho() && projection == CAMERA_PROJECTION_ORTHO) {
        m_frustum *= midDepth;
    }
    m_projectionType = projection;
    updateLinkedCameras();
}

// Neither lock is tested here; callers that must respect one do so themselves. The axes stay, so
// the direction names remain valid.
void Camera::moveTo(const CVector3d& position)
{
    placeEye(position);
    updateLinkedCameras();
}

// Backs the eye off along its z axis, so that the position ends up on the viewing axis at the
// given depth.
void Camera::moveOver(const CVector3d& position, double depth)
{
    moveTo(position + getZAxis().GetNormalized() * depth);
}

// A delta of 1 is a full turn, so 0.25 in X turns by 90 degrees. The turn is made in camera space
// around the pivot, which therefore keeps its place in the picture.
void Camera::rotateByDelta(const CVector3d& delta, const CVector3d& pivotPoint)
{
    if (m_isRotationLocked)
        return;
    const CMatrix3d& g2c = getGlobalToCamera();
    const CVector3d pivot = g2c * pivotPoint;
    const double angleX = -2.0 * kPi * delta.m_Y;
    const double angleY = 2.0 * kPi * delta.m_X;
    // The global vertical axis as seen from the camera.
    const CVector3d axisY = g2c * CVector3d(0, 0, 1) - g2c * CVector3d(0, 0, 0);
    const CMatrix3d rotX(CQuaternion(angleX, CVector3d(1, 0, 0)));
    const CMatrix3d rotY(CQuaternion(angleY, axisY));
    // Read from right to left: into camera space, pivot to the origin, turn about the global
    // vertical, tilt about the camera's own x axis, pivot back. Swapping the two rotations would
    // change the result.
    const CMatrix3d turned =
        translation(pivot) * rotX * rotY * translation(pivot * -1.0) * g2c;
    MatrixSet& set = top();
    // The product is the global-to-camera matrix, so the other one is the inverse here, the
    // reverse of setTopCameraToGlobal.
    set.globalToCameraMatrix = turned;
    set.cameraToGlobalMatrix = turned.GetInverted();
    set.hasChanged = true;
    computeDirectionNames();
    updateLinkedCameras();
}

void Camera::translateByVector(int startX, int startY, int endX, int endY, int width, int height,
                               DepthPicker& depthPicker)
{
    // The casts keep the fraction: pixel 300 of 800 is 0.375, where integer division would give 0.
    const double depth = depthPicker.depthAt(double(startX) / width, double(startY) / height);
    CVector3d cameraCoords, start, end;
    // Both pixels are taken at the depth of the first, so moving the eye against their difference
    // keeps the grabbed point under the cursor.
    unproject(startX, startY, width, height, depth, cameraCoords, start);
    unproject(endX, endY, width, height, depth, cameraCoords, end);
    moveTo(getOrigin() - (end - start));
}

// A factor below 1 enlarges the picture. In perspective it scales the angle, not the tangent: 60
// degrees times 0.5 is 30, and times 4 stops at 170.
void Camera::zoom(double factor)
{
    if (m_isZoomLocked)
        return;
    if (isOrtho()) {
        m_frustum *= factor;
    } else {
        m_verticalFieldOfView = std::min(kMaxFieldOfView, factor * m_verticalFieldOfView);
        m_frustum = std::tan(m_verticalFieldOfView / 2.0);
    }
    updateLinkedCameras();
}

void Camera::zoomToPoint(double factor, CVector3d globalCoords)
{
    if (m_isZoomLocked)
        return;
    const CVector3d o = getOrigin();
    // The eye covers 1 - factor of the way to the point, a fifth for 0.8. In an orthographic view
    // the point's offset and the frustum shrink alike, so it stays put on screen. placeEye leaves
    // the followers to zoom, which updates them once.
    placeEye(o + (globalCoords - o) * (1.0 - factor));
    zoom(factor);
}

void Camera::zoomBoundingBox(const SDoubleBBox& box, double width, double height)
{
    if (m_isZoomLocked)
        return;
    zoomCameraSpaceBoundingBox(GeometricProc::getTransformedBBox(box, getGlobalToCamera()), width,
                               height);
}

void Camera::zoomCameraSpaceBoundingBox(const SDoubleBBox& box, double width, double height)
{
    if (m_isZoomLocked)
        return;
    fitCameraSpaceExtents(box.m_XMin, box.m_XMax, box.m_YMin, box.m_YMax, width, height);
}

void Camera::zoomRectInCameraSpace(const SDoubleRect& rect, int width, int height)
{
    if (m_isZoomLocked)
        return;
    fitCameraSpaceExtents(rect.m_XMin, rect.m_XMax, rect.m_YMin, rect.m_YMax, width, height);
}

// Half the height must hold both extents, so the width is converted by the aspect ratio. A 40 by
// 10 extent at ratio 2 needs max(5, 20 / 2) = 10; at a mid distance of 50 that is a tangent of
// 0.2, about 22.6 degrees.
void Camera::fitCameraSpaceExtents(double xMin, double xMax, double yMin, double yMax,
                                   double width, double height)
{
    const double ratio = ratioOf(width, height);
    m_frustum = std::max((yMax - yMin) / 2.0, (xMax - xMin) / 2.0 / ratio);
    // Extents of nothing (one point seen from any side) leave the view a size to show it in.
    if (!(m_frustum > 0.0))
        m_frustum = CameraMath::kLeastRadius;
    if (!isOrtho()) {
        // A fit is exact, so no 170-degree cap here.
        m_frustum /= getMidDistance();
        m_verticalFieldOfView = 2.0 * std::atan(m_frustum);
    }
    // The eye slides in its own plane until the centre is on the viewing axis.
    moveTo(getCameraToGlobal() * CVector3d((xMin + xMax) / 2.0, (yMin + yMax) / 2.0, 0.0));
}

// At radius / sin(half angle) the sphere just touches the upper and lower limits of the view:
// radius 10 at 60 degrees gives a depth of 20. The angle must be above 0.
void Camera::keepFovAround(const CVector3d& centre, double radius)
{
    const double depth = radius / std::sin(m_verticalFieldOfView / 2.0);
    moveTo(centre + getZAxis().GetNormalized() * depth);
}

void Camera::zoomBoundingBoxKeepFov(const SDoubleBBox& box)
{
    if (m_isZoomLocked)
        return;
    keepFovAround(centreOf(box), CameraMath::framedRadius(box));
}

void Camera::zoomCameraSpaceBoundingBoxKeepFov(const SDoubleBBox& box)
{
    if (m_isZoomLocked)
        return;
    // Only the centre needs converting to global coordinates; a turn and a shift leave the radius
    // as it is.
    keepFovAround(getCameraToGlobal() * centreOf(box), CameraMath::framedRadius(box));
}

// The scale is global units per pixel: 800 pixels at 0.05 give a half height of 20. In perspective
// it holds at the mid distance only.
void Camera::zoomToScale(double scale, int /*width*/, int height)
{
    if (m_isZoomLocked)
        return;
    m_frustum = height * scale / 2.0;
    if (!isOrtho()) {
        m_frustum /= getMidDistance();
        m_verticalFieldOfView = 2.0 * std::atan(m_frustum);
    }
    updateLinkedCameras();
}
