/*
 * Lets the user resize and turn the clipping box in the view chosen in the dock, as a small state
 * machine over pointer events. In PickHandle the side under the pointer is looked up on each move
 * and outlined by render; a left click catches it and MoveHandle carries it until the next click.
 * A right press followed by a drag leads to RotateClippingBox, while a right click without a drag
 * ends the tool. Each change goes straight to the section manager and the resulting box values are
 * then published as output, so dropping a side has nothing left to apply.
 */
#include "CrossSections/EditClippingBoxFunction.h"

#include "FunctionStack/FunctionStack.h"
#include "FunctionStack/IFunctionShell.h"
#include "FunctionStack/IToolViewManager.h"
#include "Renderer/Renderer.h"
#include "RenderingEngine/RenderingEngine.h"

#include <QColor>

#include <cmath>

namespace {

// Degrees turned by dragging the pointer right by one viewport height.
constexpr double kDegreesPerViewHeight = 180.0;

} // namespace

// The bounds are in the box's own coordinates, so the turn is not in them and travels separately
// as rotationZ.
FunctionOutputValues clippingBoxValues(const CrossSectionManager& sections, int viewId, bool rotating)
{
    const SDoubleBBox b = sections.getClippingBoxBBoxInClippingBoxCoords(viewId);
    FunctionOutputValues values;
    values.insert(QStringLiteral("idViewport"), viewId);
    values.insert(QStringLiteral("minX"), b.m_XMin);
    values.insert(QStringLiteral("minY"), b.m_YMin);
    values.insert(QStringLiteral("minZ"), b.m_ZMin);
    values.insert(QStringLiteral("maxX"), b.m_XMax);
    values.insert(QStringLiteral("maxY"), b.m_YMax);
    values.insert(QStringLiteral("maxZ"), b.m_ZMax);
    values.insert(QStringLiteral("positionX"), 0);
    values.insert(QStringLiteral("positionY"), 0);
    values.insert(QStringLiteral("positionZ"), 0);
    values.insert(QStringLiteral("isRotationMode"), rotating ? 1 : 0);
    values.insert(QStringLiteral("rotationZ"), sections.getClippingBoxAngle(viewId));
    return values;
}

EditClippingBoxFunction::EditClippingBoxFunction(FunctionContext& context, const ClippingBoxToolParts& parts)
    : BaseFunction(context, EditClippingBoxFunctionId), parts(parts)
{
    context.getViewManager().setCursor(DefaultCursor);
    statusMessage(tr("LMB to catch plane, RMB to hold to rotate box, ESC to cancel"));
    context.getShell().statusFuncName(tr("ClippingBox"));
}

// The box is switched off here and not in deactivate, so it stays on for as long as the tool
// object lives.
EditClippingBoxFunction::~EditClippingBoxFunction()
{
    parts.sections.offClippingBox();
}

bool EditClippingBoxFunction::activate()
{
    BaseFunction::activate();
    statusMessage(tr("LMB to catch plane, RMB to hold to rotate box, ESC to cancel"));
    parts.sections.onClippingBox();
    return true;
}

bool EditClippingBoxFunction::deactivate()
{
    const int viewId = parts.dock.getCurrentViewport();
    // The dock's view may not exist at this point, so the redraw is requested only after it has
    // been found.
    if (parts.renderer.getView(viewId))
        parts.renderer.requestFullRender(viewId, false);
    return true;
}

// Id 0 stands for no view and is refused even when the dock reports 0 too.
bool EditClippingBoxFunction::inDockView(const FunctionParams& params) const
{
    return params.viewportId != 0 && params.viewportId == parts.dock.getCurrentViewport();
}

ClippingBoxPlaneHandlePtr EditClippingBoxFunction::pick(const FunctionParams& params) const
{
    const ViewPtr view = parts.renderer.getView(params.viewportId);
    if (!view)
        return {};
    return parts.sections.getClippingBoxPlaneHandle(*view, params.vx, params.vy, params.globalCoords);
}

void EditClippingBoxFunction::publish(int viewId, bool rotating)
{
    setOutput(clippingBoxValues(parts.sections, viewId, rotating));
}

// One click catches a side, the next drops it; no button is held in between.
bool EditClippingBoxFunction::dataPointBegin(const FunctionParams& params)
{
    statusMessage(tr("LMB to catch plane, RMB to hold to rotate box, ESC to cancel"));
    if (!inDockView(params))
        return false;
    switch (mode) {
    case PickHandle:
        handle = pick(params);
        // The positions of the caught side and of the opposite one are both saved, because
        // cancelMove puts both back. A click that hits nothing leaves the mode as it is.
        if (handle) {
            mode = MoveHandle;
            startPoint = handle->intersection;
            startPosition = handle->position;
            oppositeStartPosition = handle->oppositePosition;
        }
        break;
    case MoveHandle:
        handle.reset();
        mode = PickHandle;
        parts.renderer.requestFullRender(params.viewportId, false);
        break;
    case RotateClippingBox:
        break;
    }
    return false;
}

bool EditClippingBoxFunction::dynamicUpdate(const FunctionParams& params)
{
    if (!inDockView(params))
        return true;
    switch (mode) {
    case PickHandle:
        handle = pick(params);
        // The pointer has to be more than 1 away from the press point on both axes before a
        // rotation starts, so a slight tremor still counts as a click. From (100, 50), a move to
        // (103, 52) starts it.
        if (rotationStartCoords && std::abs(params.vx - rotationStartCoords->m_X) > 1
            && std::abs(params.vy - rotationStartCoords->m_Y) > 1) {
            mode = RotateClippingBox;
            startAngle = parts.sections.getClippingBoxAngle(params.viewportId);
        }
        break;
    case MoveHandle:
        moveSide(params);
        break;
    case RotateClippingBox:
        turn(params);
        break;
    }
    return true;
}

// The pointer is carried onto the line through the caught point along the side's normal: the
// drag plane through the pointer's point faces along the camera axis that the normal follows
// most. A side whose normal is perpendicular to both camera axes never meets that plane and
// follows only snapped points.
void EditClippingBoxFunction::moveSide(const FunctionParams& params)
{
    snapPoint.reset();
    if (!handle || !params.view)
        return;
    const Camera& camera = params.view->getCamera();
    const CVector3d& n = handle->normal;
    const CVector3d x = camera.getXAxis(), y = camera.getYAxis();
    const CVector3d planeNormal = std::abs(n.DotProduct(x)) > std::abs(n.DotProduct(y)) ? x : y;
    const CPlane dragPlane(params.globalCoords, planeNormal);
    CVector3d onLine;
    bool onSegment = false;
    // Adding n to the caught point only gives the line its direction. The point found may lie far
    // beyond that short piece, so onSegment is not looked at.
    if (!dragPlane.LinePlaneIntersection(startPoint, startPoint + n, &onLine, &onSegment))
        return;
    parts.sections.setClippingBoxPlane(handle->side, onLine, params.viewportId);
    publish(params.viewportId, false);
}

void EditClippingBoxFunction::turn(const FunctionParams& params)
{
    if (!rotationStartCoords || !params.view || params.view->getViewportHeight() <= 0)
        return;
    // The angle is worked out from the start angle and the whole distance since the press, so
    // rounding does not add up over many events. In a view 800 high, 200 to the right gives 0.25
    // times 180, or 45 degrees more.
    const double dx = (params.vx - rotationStartCoords->m_X) / params.view->getViewportHeight();
    parts.sections.changeAngle(params.viewportId, startAngle + kDegreesPerViewHeight * dx);
    publish(params.viewportId, true);
}

// The side goes directly through the snapped point, without the drag plane that moveSide uses.
bool EditClippingBoxFunction::snap(const FunctionParams& params)
{
    if (mode != MoveHandle || !handle)
        return false;
    snapPoint = QSharedPointer<CVector3d>::create(params.globalCoords);
    parts.sections.setClippingBoxPlane(handle->side, *snapPoint, params.viewportId);
    return false;
}

// Needs a caught handle, and releases it last because both restoring calls read from it.
void EditClippingBoxFunction::cancelMove(int viewId)
{
    parts.sections.setClippingBoxPlane(handle->side, startPosition, viewId);
    parts.sections.setClippingBoxPlane(handle->oppositeSide, oppositeStartPosition, viewId);
    mode = PickHandle;
    handle.reset();
}

bool EditClippingBoxFunction::breakPointBegin(const FunctionParams& params)
{
    if (mode == PickHandle) {
        // Only remembers where the button went down; dynamicUpdate decides whether this becomes a
        // rotation.
        rotationStartCoords = QSharedPointer<CVector2d>::create(params.vx, params.vy);
    } else if (mode == MoveHandle && handle) {
        cancelMove(params.viewportId);
        parts.renderer.requestFullRender(params.viewportId, false);
    }
    return true;
}

bool EditClippingBoxFunction::breakPointEnd(const FunctionParams& params)
{
    rotationStartCoords.reset();
    switch (mode) {
    case PickHandle:
        // Return at once after this call and touch no member, since the object may already be
        // destroyed.
        context.getFunctionStack().startIdleFunction(); // this tool is gone now
        return true;
    case MoveHandle:
        if (handle)
            cancelMove(params.viewportId);
        break;
    case RotateClippingBox:
        // The release that ends a rotation goes back to picking and keeps the tool running.
        mode = PickHandle;
        break;
    }
    return true;
}

void EditClippingBoxFunction::render(RenderingEngine& engine, const FunctionParams& params)
{
    if (mode != PickHandle || !handle || !inDockView(params))
        return;
    const SDoubleRect& r = handle->rect;
    // The corners run round the rectangle, so each neighbouring pair forms one edge.
    const double u[4] = {r.m_XMin, r.m_XMax, r.m_XMax, r.m_XMin};
    const double v[4] = {r.m_YMin, r.m_YMin, r.m_YMax, r.m_YMax};
    CVector3d corners[4];
    for (int i = 0; i < 4; ++i) {
        // handle->z is the side's coordinate along its own axis and the rectangle spans the other
        // two. For Left and Right, z becomes x, u becomes y and v becomes z; the result is then
        // taken from box to global coordinates.
        switch (handle->side) {
        case ClippingBoxPlane::Left:
        case ClippingBoxPlane::Right: corners[i] = CVector3d(handle->z, u[i], v[i]); break;
        case ClippingBoxPlane::Front:
        case ClippingBoxPlane::Back: corners[i] = CVector3d(u[i], handle->z, v[i]); break;
        default: corners[i] = CVector3d(u[i], v[i], handle->z); break;
        }
        corners[i] = handle->localToGlobal * corners[i];
    }
    // Four edges of two points each make 8 vertices; the modulo joins corner 3 back to corner 0.
    VertexDataBuilderPtr builder = engine.getVertexDataBuilder(8);
    for (int i = 0; i < 4; ++i)
        for (const CVector3d& p : {corners[i], corners[(i + 1) % 4]})
            builder->xyz(float(p.m_X), float(p.m_Y), float(p.m_Z)).rgb(QColor(Qt::yellow));
    engine.setLineWidth(3);
    engine.drawLines(engine.createVertexBuffer(builder), 4);
    // Sets the width back to 1 so that lines drawn later are not thick as well.
    engine.setLineWidth(1);
}
