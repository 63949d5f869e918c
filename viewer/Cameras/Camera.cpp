/*
 * Turns the camera's stored state into engine projections, pixel-to-global conversions, clipping
 * planes and a plain snapshot, and defines what copying a camera carries over. The geometry rests
 * on two things: the last set of the matrix stack, which gives the pose, and m_frustum, which is a
 * half height in global units in orthographic projection but a half height per unit of depth
 * otherwise. Code that needs a size therefore asks isOrtho() first and scales by a depth when it
 * is false. Nothing here recomputes near, far or the eye matrices; applyChanges() has to refresh
 * them before drawing.
 */
#include "Cameras/Camera.h"

#include "Cameras/DepthPicker.h"
#include "Cameras/detail/CameraMath.h"
#include "RenderingEngine/RenderingEngine.h"
#include "RenderingEngine/SceneCamera.h"
#include "VelkorGeometry/GeometricProc.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Radians. The tangent of half of it, tan(42.5 degrees) or about 0.916, is the half height seen at
// unit depth.
constexpr double kDefaultVerticalFieldOfView = 85.0 * CameraMath::kPi / 180.0;

// Pixel coordinates of points far off the screen do not fit an int: saturate instead of
// converting out of range.
int toPixel(double value)
{
    // NaN fails both range comparisons below, so without this test it would reach the int
    // conversion, which is undefined for it.
    if (std::isnan(value))
        return 0;
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(value);
}

} // namespace

// The stack starts with one set because top() reads its last element. The projection type still
// has its perspective default when setProjection() runs, so that call is a real switch and
// converts m_frustum. The NaN separation equals no value, so the first comparison with it counts
// as a change.
Camera::Camera()
    : m_frustum(std::tan(kDefaultVerticalFieldOfView / 2.0))
    , m_verticalFieldOfView(kDefaultVerticalFieldOfView)
    , m_matrixStack{MatrixSet()}
    , m_lastStereoSeparation(std::numeric_limits<double>::quiet_NaN())
{
    // The field of view is given in perspective terms and turned into the orthographic
    // half height at the middle depth, the way a user's switch would.
    setProjection(CAMERA_PROJECTION_ORTHO);
    computeDirectionNames();
    m_givenDirectionName = directionName(CAMERA_DIRECTION_TOP);
}

// Members missing from this list take their in-class defaults, among them the links, the saved
// state and the visible box range. A new field that belongs to the view must be added here and in
// copyViewFrom(), or copies silently lose it.
Camera::Camera(const Camera& other)
    : ProjectEntity(other)
    , m_frustum(other.m_frustum)
    , m_verticalFieldOfView(other.m_verticalFieldOfView)
    , m_eyeSeparation(other.m_eyeSeparation)
    , m_matrixStack(other.m_matrixStack)
    , m_nearPlane(other.m_nearPlane)
    , m_farPlane(other.m_farPlane)
    , m_calculatedDirectionName(other.m_calculatedDirectionName)
    , m_givenDirectionName(other.m_givenDirectionName)
    , m_projectionType(other.m_projectionType)
    , m_isRotationLocked(other.m_isRotationLocked)
    , m_isZoomLocked(other.m_isZoomLocked)
    , m_hiResCamera(other.m_hiResCamera)
    , m_lastStereoSeparation(std::numeric_limits<double>::quiet_NaN())
{
}

Camera& Camera::operator=(const Camera& other)
{
    if (this == &other)
        return *this;
    copyViewFrom(other);
    m_horizontalFieldOfView = other.m_horizontalFieldOfView;
    m_bboxNearPlane = other.m_bboxNearPlane;
    m_bboxFarPlane = other.m_bboxFarPlane;
    m_hiResCamera = other.m_hiResCamera;
    m_savedCamera = other.m_savedCamera; // shared on purpose: either camera may restore it
    m_stereoSeparation = other.m_stereoSeparation;
    m_lastStereoSeparation = other.m_lastStereoSeparation;
    // The links are this camera's own: taking other's over would leave cameras that name a
    // leader which does not list them. The followers see the view this camera now shows.
    updateLinkedCameras();
    return *this;
}

Camera::~Camera()
{
    // Leader and followers hold plain pointers to each other, so both directions must be cut
    // before this object goes, or the others would keep dangling ones.
    releaseLinks();
}

// Copies pose, projection, names and locks, with the whole matrix stack, so an edit in progress
// comes along at the same depth. Links, saved state and stereo separation stay as they are, and
// followers are not told; that is left to the caller.
void Camera::copyViewFrom(const Camera& other)
{
    m_frustum = other.m_frustum;
    m_verticalFieldOfView = other.m_verticalFieldOfView;
    m_eyeSeparation = other.m_eyeSeparation;
    m_matrixStack = other.m_matrixStack;
    m_nearPlane = other.m_nearPlane;
    m_farPlane = other.m_farPlane;
    m_calculatedDirectionName = other.m_calculatedDirectionName;
    m_givenDirectionName = other.m_givenDirectionName;
    m_projectionType = other.m_projectionType;
    m_isRotationLocked = other.m_isRotationLocked;
    m_isZoomLocked = other.m_isZoomLocked;
}

CVector3d Camera::getXAxis() const
{
    // Each axis takes four consecutive entries of the camera-to-global matrix: x starts at 0, y at
    // 4 and z at 8.
    const double* m = getCameraToGlobal().m_Matrix;
    return CVector3d(m[0], m[1], m[2]);
}

CVector3d Camera::getYAxis() const
{
    const double* m = getCameraToGlobal().m_Matrix;
    return CVector3d(m[4], m[5], m[6]);
}

CVector3d Camera::getZAxis() const
{
    const double* m = getCameraToGlobal().m_Matrix;
    return CVector3d(m[8], m[9], m[10]);
}

CVector3d Camera::getOrigin() const
{
    return getCameraToGlobal().GetTranslation();
}

void Camera::setupProjection(RenderingEngine& engine, double width, double height) const
{
    const double ratio = ratioOf(width, height);
    const double f = m_frustum;
    if (isOrtho()) {
        engine.setOrthoProjection(float(-f * ratio), float(f * ratio), float(-f), float(f),
                                  float(m_nearPlane), float(m_farPlane));
        engine.setTransformation(top().globalToCameraMatrix.m_Matrix);
    } else if (m_projectionType == CAMERA_PROJECTION_STEREO && engine.supportsStereo()) {
        // Off-axis frusta: each eye is shifted sideways and its window the other way, so
        // both see the same screen plane at depth d.
        const double n = std::max(0.01, m_bboxNearPlane);
        const double d = n + (m_bboxFarPlane - n) / 2.0;
        // Half the eye separation per unit of depth. With n = 2, far 10 and separation 1.2, d is 6
        // and o is 0.1: at depth 6 the window has moved by 0.6, exactly undoing the eye's own
        // offset of 0.6.
        const double o = m_eyeSeparation / 2.0 / d;
        const bool left = engine.getStereoTarget() == LEFT;
        const double shift = left ? o : -o;
        engine.setFrustumProjection(float((-f * ratio + shift) * n), float((f * ratio + shift) * n),
                                    float(-f * n), float(f * n), float(n), float(m_farPlane));
        engine.setTransformation(left ? top().leftGlobalToCameraMatrix.m_Matrix
                                      : top().rightGlobalToCameraMatrix.m_Matrix);
    } else {
        // The stored near plane may be zero or negative, which orthographic projection accepts but
        // a frustum does not.
        const double n = std::max(0.01, m_nearPlane);
        engine.setFrustumProjection(float(-f * ratio * n), float(f * ratio * n), float(-f * n),
                                    float(f * n), float(n), float(m_farPlane));
        engine.setTransformation(top().globalToCameraMatrix.m_Matrix);
    }
}

void Camera::setupHiResRenderingTileProjection(RenderingEngine& engine, double left, double right,
                                               double bottom, double top) const
{
    engine.setOrthoProjection(float(left), float(right), float(bottom), float(top),
                              float(m_nearPlane), float(m_farPlane));
    engine.setTransformation(getGlobalToCamera().m_Matrix);
}

// Maps the pixel centre linearly onto the visible window at that depth. Orthographic with
// m_frustum 10 and a 200 x 100 viewport, pixel (150, 25) gives x = -20 + 40 * 0.7525 = 10.1 and y
// = -10 + 20 * 0.255 = -4.9. Depth is positive in front of the eye, so z is its negative.
void Camera::unproject(int x, int y, int width, int height, double depth, CVector3d& cameraCoords,
                       CVector3d& globalCoords) const
{
    const double ratio = ratioOf(width, height);
    const double rx = (x + 0.5) / width;
    const double ry = (y + 0.5) / height;
    const double s = isOrtho() ? 1.0 : depth;
    const double halfHeight = m_frustum * s;
    cameraCoords = CVector3d(-halfHeight * ratio + 2.0 * halfHeight * ratio * rx,
                             -halfHeight + 2.0 * halfHeight * ry, -depth);
    globalCoords = getCameraToGlobal() * cameraCoords;
}

void Camera::unproject(int x, int y, int width, int height, DepthPicker* picker,
                       CVector3d& cameraCoords, CVector3d& globalCoords) const
{
    // The picker is used unchecked and must not be null. It takes fractions of the viewport, not
    // pixels.
    const double depth = picker->depthAt(double(x) / width, double(y) / height);
    unproject(x, y, width, height, depth, cameraCoords, globalCoords);
}

void Camera::project(const CVector3d& globalCoords, int width, int height, int& x, int& y) const
{
    const CVector3d c = getGlobalToCamera() * globalCoords;
    const double ratio = ratioOf(width, height);
    double s = 1.0;
    // The perspective divide; a zero depth gives s = 0 instead of dividing by zero, which leaves
    // only the window's centre.
    if (!isOrtho())
        s = c.m_Z == 0.0 ? 0.0 : 1.0 / std::fabs(c.m_Z);
    // Undoes unproject(): x = 10.1 from its example gives 200 * 30.1 / 40 = 150.5, and floor
    // returns pixel 150. Truncation would instead pull -0.5 to pixel 0, inside the viewport.
    x = toPixel(std::floor(width * (c.m_X * s + m_frustum * ratio) / (2.0 * m_frustum * ratio)));
    y = toPixel(std::floor(height * (c.m_Y * s + m_frustum) / (2.0 * m_frustum)));
}

double Camera::getFrustumAt(double depth) const
{
    return isOrtho() ? m_frustum : m_frustum * depth;
}

double Camera::getMidDistance() const
{
    // A perspective camera never draws nearer than 1 cm; orthographic takes a near plane
    // behind the eye as it is.
    const double nearDepth = isOrtho() ? m_nearPlane : std::max(0.01, m_nearPlane);
    return (nearDepth + m_farPlane) / 2.0;
}

double Camera::calculatePixelSize(int /*width*/, int height) const
{
    // The width is not needed, since the horizontal extent is the vertical one times width /
    // height, which makes pixels square. In perspective, m_frustum 0.5, height 1000 and middle
    // depth 200 give 0.001 * 200 = 0.2 units.
    double p = 2.0 * m_frustum / height;
    if (!isOrtho())
        p *= getMidDistance();
    return std::fabs(p);
}

QList<CPlane> Camera::getClippingPlanes(int width, int height, double multiplier) const
{
    return getClippingPlanes(width, height, multiplier, CVector3d(0, 0, 0));
}

QList<CPlane> Camera::getClippingPlanes(int width, int height, double multiplier,
                                        const CVector3d& translation) const
{
    const double ratio = ratioOf(width, height);
    const CVector3d apex = getOrigin() + translation;
    const double halfWidth = m_frustum * ratio * multiplier;
    const double halfHeight = m_frustum * multiplier;
    // The rectangle form takes full width and height, the frustum form signed half extents at
    // distance 1, where m_frustum is already the half height.
    Planes planes;
    if (isOrtho())
        GeometricProc::GetRectPlanes(getXAxis(), getZAxis(), apex, 2.0 * halfWidth, 2.0 * halfHeight,
                                     planes);
    else
        GeometricProc::GetFrustumPlanes(getXAxis(), getZAxis(), apex, -halfWidth, halfWidth,
                                        -halfHeight, halfHeight, 1.0, planes);
    return QList<CPlane>(planes.begin(), planes.end());
}

SceneCamera Camera::getSceneCamera() const
{
    SceneCamera c;
    c.globalToCamera = getGlobalToCamera();
    c.cameraToGlobal = getCameraToGlobal();
    c.xAxis = getXAxis();
    c.zAxis = getZAxis();
    c.origin = getOrigin();
    c.frustumAt1 = getFrustumAt(1.0);
    // The stored near plane as it is, without the 0.01 minimum that perspective drawing applies.
    c.nearDistance = m_nearPlane;
    c.orthographic = isOrtho();
    return c;
}

QString Camera::getProjectionName() const
{
    switch (m_projectionType) {
    case CAMERA_PROJECTION_ORTHO:
        return QCoreApplication::translate("Camera", "Ortho");
    case CAMERA_PROJECTION_PERSPECTIVE:
        return QCoreApplication::translate("Camera", "Perspective");
    case CAMERA_PROJECTION_STEREO:
        return QCoreApplication::translate("Camera", "Stereo");
    }
    // Reached only when the stored type is none of the enumerators above.
    return QString();
}

QString Camera::directionName(CameraDirection direction)
{
    // The order must match CameraDirection, whose value is the index, with CAMERA_DIRECTION_FREE
    // last as the upper bound of the check below. The macro only marks the texts for translation;
    // the lookup happens on each call and so follows the translator installed then.
    static const char* const kNames[] = {
        QT_TRANSLATE_NOOP("Camera", "Top"),       QT_TRANSLATE_NOOP("Camera", "Left"),
        QT_TRANSLATE_NOOP("Camera", "Front"),     QT_TRANSLATE_NOOP("Camera", "Bottom"),
        QT_TRANSLATE_NOOP("Camera", "Right"),     QT_TRANSLATE_NOOP("Camera", "Back"),
        QT_TRANSLATE_NOOP("Camera", "Isometric"), QT_TRANSLATE_NOOP("Camera", "Isometric Back"),
        QT_TRANSLATE_NOOP("Camera", "Free"),
    };
    const int i = int(direction);
    if (i < 0 || i > int(CAMERA_DIRECTION_FREE))
        return QString();
    return QCoreApplication::translate("Camera", kNames[i]);
}
