// The clipping boxes as the editing tool, the dock, the snapper and the drawing see them:
// the side under the mouse, the box's faces drawn translucent, and the read-only queries.
#include "CrossSections/CrossSectionManagerImplementation.h"

#include "Common/BaseClass.h"
#include "Renderer/Renderer.h"
#include "RenderingEngine/RenderingEngine.h"
#include "Settings/ViewerState.h"
#include "VelkorGeometry/GeometricProc.h"

#include <QColor>
#include <QDebug>

#include <cfloat>
#include <cmath>

namespace {

using Side = ClippingBoxPlane;

// The box point of a side's in-plane coordinates (u, v) and its axis coordinate w.
CVector3d boxPoint(Side side, double u, double v, double w)
{
    // Left and right keep y and z in plane, front and back x and z, top and bottom x and y; w is
    // the axis across the side. For Left, (u, v, w) = (2, 3, -5) is the box point (-5, 2, 3).
    switch (side) {
    case Side::Left:
    case Side::Right: return CVector3d(w, u, v);
    case Side::Front:
    case Side::Back: return CVector3d(u, w, v);
    default: return CVector3d(u, v, w);
    }
}

// (u, v, w) of a box point or direction for a side.
CVector3d sideCoords(Side side, const CVector3d& p)
{
    // The inverse of boxPoint, so the two must change together. It only reorders components, which
    // is why it serves directions as well as points.
    switch (side) {
    case Side::Left:
    case Side::Right: return CVector3d(p.m_Y, p.m_Z, p.m_X);
    case Side::Front:
    case Side::Back: return CVector3d(p.m_X, p.m_Z, p.m_Y);
    default: return p;
    }
}

CVector3d outwardNormal(Side side)
{
    switch (side) {
    case Side::Bottom: return CVector3d(0, 0, -1);
    case Side::Top: return CVector3d(0, 0, 1);
    case Side::Left: return CVector3d(-1, 0, 0);
    case Side::Right: return CVector3d(1, 0, 0);
    case Side::Front: return CVector3d(0, -1, 0);
    default: return CVector3d(0, 1, 0);
    }
}

// The default case answers for Back, but Rotate and Push would land there too, so only the six
// sides may be passed.
Side opposite(Side side)
{
    switch (side) {
    case Side::Bottom: return Side::Top;
    case Side::Top: return Side::Bottom;
    case Side::Left: return Side::Right;
    case Side::Right: return Side::Left;
    case Side::Front: return Side::Back;
    default: return Side::Front;
    }
}

// Elements 12 to 14 hold the translation; with them zeroed the matrix turns a direction without
// shifting it by the box's centre.
CMatrix3d turnOnly(const CMatrix3d& m)
{
    CMatrix3d r = m;
    r.m_Matrix[12] = r.m_Matrix[13] = r.m_Matrix[14] = 0.0;
    return r;
}

bool hasPointData()
{
    return appstate.LASfiles.count() > 0 || appstate.srvDownloads.count() > 0;
}

// Grows the extent, so the caller must have initialised it. All eight corners are needed because
// the box may be turned: with a 2 by 2 base turned by 45 degrees, (-1, -1) and (1, 1) both land on
// x = 0, and only the other two corners reach -1.41 and 1.41.
void mergeCorners(SDoubleBBox& into, const BoxClippingPlanes& box)
{
    const SDoubleBBox& b = box.bbox;
    for (int i = 0; i < 8; ++i)
        GeometricProc::mergeBBoxWithPoint(into, box.clippingBoxToGlobal
                                                    * CVector3d(i & 1 ? b.m_XMax : b.m_XMin, i & 2 ? b.m_YMax : b.m_YMin,
                                                                i & 4 ? b.m_ZMax : b.m_ZMin));
}

// Face colours by side index (front and back, left and right, top and bottom): one yellow,
// darker for the upright faces so that their edges show.
QColor faceColour(int sideIndex)
{
    constexpr int kAlpha = 50;
    const int saturation[] = {160, 140, 180};
    const int value[] = {205, 155, 255};
    QColor c = QColor::fromHsv(60, saturation[sideIndex], value[sideIndex]).toRgb();
    c.setAlpha(kAlpha);
    return c;
}

} // namespace

// --- handles and picking ---

ClippingBoxPlaneHandlePtr CrossSectionManagerImplementation::createSideHandle(ClippingBoxPlane side, double xmin,
                                                                              double ymin, double xmax, double ymax,
                                                                              double z, double oppositeZ,
                                                                              const CMatrix3d& clippingBoxToGlobal,
                                                                              const CMatrix3d& globalToClippingBox)
{
    // The bounds named x and y are the side's in-plane u and v: for Left they are the box's y and
    // z. The centre of that rectangle becomes the handle's position.
    const double uc = (xmin + xmax) / 2, vc = (ymin + ymax) / 2;
    auto handle = ClippingBoxPlaneHandlePtr::create();
    handle->side = side;
    handle->oppositeSide = opposite(side);
    handle->position = clippingBoxToGlobal * boxPoint(side, uc, vc, z);
    handle->oppositePosition = clippingBoxToGlobal * boxPoint(side, uc, vc, oppositeZ);
    // Transforming the tip and the foot of the normal and subtracting cancels the box's
    // translation, which leaves a global direction.
    handle->normal = (clippingBoxToGlobal * outwardNormal(side) - clippingBoxToGlobal * CVector3d(0, 0, 0))
                         .GetNormalized();
    handle->rect = SDoubleRect{xmin, ymin, xmax, ymax};
    handle->z = z;
    handle->localToGlobal = clippingBoxToGlobal;
    handle->globalToLocal = globalToClippingBox;
    return handle;
}

// The whole line of the ray counts, behind its origin too.
bool CrossSectionManagerImplementation::rayIntersectsSide(const CVector3d& rayOrigin, const CVector3d& rayDirection,
                                                          const ClippingBoxPlaneHandlePtr& handle)
{
    // In side coordinates the side is the plane w = z, so the crossing takes one division. The
    // point needs the full matrix, the direction only its turn.
    const CVector3d o = sideCoords(handle->side, handle->globalToLocal * rayOrigin);
    const CVector3d d = sideCoords(handle->side, turnOnly(handle->globalToLocal) * rayDirection);
    double u = o.m_X, v = o.m_Y;
    // A ray parallel to the side would divide by zero, so its origin's own u and v are tested
    // instead. Otherwise, with the origin at w = 10, a direction of w = -2 and the side at 4, t is
    // 3.
    if (d.m_Z != 0.0) {
        const double t = (handle->z - o.m_Z) / d.m_Z;
        u += d.m_X * t;
        v += d.m_Y * t;
    }
    // Written into the shared handle even when the crossing misses the rectangle, so it is a point
    // on the side only after a true answer.
    handle->intersection = handle->localToGlobal * boxPoint(handle->side, u, v, handle->z);
    return GeometricProc::IsPointInRect(handle->rect, CVector2d(u, v));
}

// Every side whose rectangle the ray's line crosses is a candidate; the one whose centre
// lies nearest to the cursor on the screen wins, the earlier one on a tie.
ClippingBoxPlaneHandlePtr CrossSectionManagerImplementation::getClippingBoxPlaneHandle(const View& view, int x, int y,
                                                                                       const CVector3d& globalCoords) const
{
    const BoxClippingPlanesPtr box = clippingBoxes.value(view.viewport.getId());
    if (!box)
        return {};
    const SDoubleBBox& b = box->bbox;
    const CMatrix3d& toGlobal = box->clippingBoxToGlobal;
    const CMatrix3d& toBox = box->globalToClippingBox;
    // The order decides ties. The last two coordinates of a row are the side's own place on its
    // axis and that of the opposite side, swapped between the two rows of a pair.
    const ClippingBoxPlaneHandlePtr handles[] = {
        createSideHandle(Side::Left, b.m_YMin, b.m_ZMin, b.m_YMax, b.m_ZMax, b.m_XMin, b.m_XMax, toGlobal, toBox),
        createSideHandle(Side::Right, b.m_YMin, b.m_ZMin, b.m_YMax, b.m_ZMax, b.m_XMax, b.m_XMin, toGlobal, toBox),
        createSideHandle(Side::Front, b.m_XMin, b.m_ZMin, b.m_XMax, b.m_ZMax, b.m_YMin, b.m_YMax, toGlobal, toBox),
        createSideHandle(Side::Back, b.m_XMin, b.m_ZMin, b.m_XMax, b.m_ZMax, b.m_YMax, b.m_YMin, toGlobal, toBox),
        createSideHandle(Side::Top, b.m_XMin, b.m_YMin, b.m_XMax, b.m_YMax, b.m_ZMax, b.m_ZMin, toGlobal, toBox),
        createSideHandle(Side::Bottom, b.m_XMin, b.m_YMin, b.m_XMax, b.m_YMax, b.m_ZMin, b.m_ZMax, toGlobal, toBox),
    };
    const Camera& camera = *view.camera;
    CVector3d rayOrigin, rayDirection;
    // Orthographic rays are parallel, so the ray starts at the point under the cursor and follows
    // the camera's z axis; perspective rays fan out from the camera.
    if (camera.getProjection() == CAMERA_PROJECTION_ORTHO) {
        rayOrigin = globalCoords;
        rayDirection = (camera.getZAxis() * -1.0).GetNormalized();
    } else {
        rayOrigin = camera.getOrigin();
        rayDirection = (globalCoords - rayOrigin).GetNormalized();
    }
    ClippingBoxPlaneHandlePtr chosen;
    double chosenDistance = 0.0;
    for (const ClippingBoxPlaneHandlePtr& handle : handles) {
        if (!rayIntersectsSide(rayOrigin, rayDirection, handle))
            continue;
        int hx = 0, hy = 0;
        // Measured in pixels to the side's centre, not to the point hit: with the cursor at (100,
        // 100), a centre at (103, 104) is 5 away and beats one at (100, 110).
        camera.project(handle->position, view.width(), view.height(), hx, hy);
        const double distance = std::sqrt(double(hx - x) * (hx - x) + double(hy - y) * (hy - y));
        if (!chosen || distance < chosenDistance) {
            chosen = handle;
            chosenDistance = distance;
        }
    }
    return chosen;
}

// --- faces ---

// Each triangle is wound counter-clockwise seen from outside the box.
void CrossSectionManagerImplementation::createClippingBoxTriangles(const BoxClippingPlanesPtr& box)
{
    const SDoubleBBox& b = box->bbox;
    const double X[2] = {b.m_XMin, b.m_XMax}, Y[2] = {b.m_YMin, b.m_YMax}, Z[2] = {b.m_ZMin, b.m_ZMax};
    // Corner indices (x, y, z) of the three vertices of each triangle.
    static const int kCorners[BoxClippingPlanes::kTriangleCount][3][3] = {
        {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}}, {{0, 0, 0}, {1, 0, 1}, {0, 0, 1}}, // front
        {{1, 1, 1}, {0, 1, 0}, {0, 1, 1}}, {{1, 1, 1}, {1, 1, 0}, {0, 1, 0}}, // back
        {{0, 0, 0}, {0, 1, 1}, {0, 1, 0}}, {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}}, // left
        {{1, 1, 1}, {1, 0, 1}, {1, 0, 0}}, {{1, 1, 1}, {1, 0, 0}, {1, 1, 0}}, // right
        {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}}, {{0, 0, 1}, {1, 1, 1}, {0, 1, 1}}, // top
        {{1, 1, 0}, {0, 0, 0}, {0, 1, 0}}, {{1, 1, 0}, {1, 0, 0}, {0, 0, 0}}, // bottom
    };
    for (int t = 0; t < BoxClippingPlanes::kTriangleCount; ++t) {
        ClippingBoxTriangle& triangle = box->clippingBoxTriangle[size_t(t)];
        // Each pair of opposite sides has four triangles, so the table's order fixes the colour:
        // triangle 6, on the right side, gets 6 / 4 = 1. Rows may not move between pairs.
        triangle.sideIndex = t / 4;
        for (int v = 0; v < 3; ++v) {
            const int* c = kCorners[t][v];
            triangle.vertices[size_t(v)] = box->clippingBoxToGlobal * CVector3d(X[c[0]], Y[c[1]], Z[c[2]]);
        }
    }
}

// Faces wound counter-clockwise on the screen face the viewer: culling them first draws the
// far faces, then culling the others draws the near faces over them, so the translucent
// box blends in depth order.
void CrossSectionManagerImplementation::renderClippingBox(RenderingEngine& engine, View& view)
{
    const BoxClippingPlanesPtr box = clippingBoxes.value(view.getViewId());
    // Both switches count: the box must be its dock's current one and the editing function must be
    // on. The clip mode is not asked, so a box that clips is drawn as well.
    if (!box || box->clippingBoxState != ClippingBoxState::On || clippingBoxStateFunction != ClippingBoxState::On)
        return;
    // A side index read from the project file can be any number, and faceColour uses it as an
    // array index, so one bad triangle leaves the whole box undrawn.
    for (const ClippingBoxTriangle& t : box->clippingBoxTriangle)
        if (t.sideIndex < 0 || t.sideIndex > 2) {
            qDebug() << "No colour for side index";
            return;
        }
    constexpr int kVertices = BoxClippingPlanes::kTriangleCount * 3;
    VertexDataBuilderPtr builder = engine.getVertexDataBuilder(kVertices);
    for (const ClippingBoxTriangle& t : box->clippingBoxTriangle) {
        const QColor colour = faceColour(t.sideIndex);
        for (const CVector3d& v : t.vertices)
            builder->xyz(float(v.m_X), float(v.m_Y), float(v.m_Z)).rgba(colour);
    }
    const VertexBufferPtr buffer = engine.createVertexBuffer(builder);
    engine.enableTransparency();
    engine.enableFaceCulling(COUNTER_CLOCKWISE);
    engine.drawTriangles(buffer, BoxClippingPlanes::kTriangleCount);
    engine.enableFaceCulling(CLOCKWISE);
    engine.drawTriangles(buffer, BoxClippingPlanes::kTriangleCount);
    engine.disableFaceCulling();
    engine.disableTransparency();
}

// --- queries ---

SDoubleBBox CrossSectionManagerImplementation::getClippingBoxBBoxInClippingBoxCoords(int viewId) const
{
    const BoxClippingPlanesPtr box = clippingBoxes.value(viewId);
    // A box can outlive the clouds it was made for; while the project lists no cloud or download,
    // a default extent is returned in place of the stored one.
    if (!box || !hasPointData())
        return SDoubleBBox{};
    return box->bbox;
}

// An empty list means that the box clips nothing: there is none, it is not current, or the mode
// keeps the clipped points. The order differs from that of globalPlanes.
QList<CPlane> CrossSectionManagerImplementation::getClippingBoxPlanesInExternalCoords(int viewId) const
{
    const BoxClippingPlanesPtr box = clippingBoxes.value(viewId);
    if (!box || box->clippingBoxState != ClippingBoxState::On
        || clippingBoxMode != ClippingBoxMode::OnWithoutClippedPoints)
        return {};
    return {box->topInExternal,  box->bottomInExternal, box->frontInExternal,
            box->backInExternal, box->leftInExternal,   box->rightInExternal};
}

// Moves the external planes back by the origin: with an origin at x = 500000, a plane at 500010
// comes to 10.
QList<CPlane> CrossSectionManagerImplementation::getClippingBoxPlanesInGlobalCoords(int viewId) const
{
    const CVector3d o = appstate.coordInfo.GetOrigin();
    return GeometricProc::getMovedPlanes(getClippingBoxPlanesInExternalCoords(viewId), o * -1.0);
}

// Answers whatever the box's state or the clip mode, so a filled list does not mean that the view
// is clipped.
QList<CPlane> CrossSectionManagerImplementation::getCurrentCrossingBoxPlanes(int viewId) const
{
    const BoxClippingPlanesPtr box = clippingBoxes.value(viewId);
    if (!box)
        return {};
    return {box->back, box->bottom, box->front, box->left, box->right, box->top};
}

// Adds the box to the extent passed in, which must be initialised first; without a box it is left
// as it was.
bool CrossSectionManagerImplementation::getClippingBoxBboxInGlobalCoords(SDoubleBBox& bBox, int viewId) const
{
    const BoxClippingPlanesPtr box = clippingBoxes.value(viewId);
    if (!box)
        return false;
    mergeCorners(bBox, *box);
    return bBox.m_XMin != DBL_MAX;
}

// Starts from an empty extent, unlike the query for one view, and counts boxes that are off too.
// Without boxes the extent stays empty and the answer is false.
bool CrossSectionManagerImplementation::getClippingBoxBoundingBox(SDoubleBBox& bbox) const
{
    SDoubleBBox_init(bbox);
    for (const BoxClippingPlanesPtr& box : clippingBoxes)
        if (box)
            mergeCorners(bbox, *box);
    return !clippingBoxes.isEmpty();
}

double CrossSectionManagerImplementation::getClippingBoxAngle(int viewId) const
{
    const BoxClippingPlanesPtr box = clippingBoxes.value(viewId);
    return box ? box->rotationAngle : 0.0;
}
