/*
 * Gives the selection tools their common steps: vetting a click, running a finished area under one
 * set of error boxes, leaving the function stack and drawing line segments. A tool such as
 * ShapeSelectFunc asks refuseClick before it stores a point and passes a callback to execute once
 * its outline is complete. The callback both builds the area and calls the editor, so errors from
 * either reach the same handlers. The drawing helpers are static and keep nothing between frames;
 * drawSegments turns a whole Segment list into a single vertex buffer.
 */
#include "SelectionTools/SelectionFunction.h"

#include "Cameras/Camera.h"
#include "Common/ErrorText.h"
#include "Common/INotifier.h"
#include "FunctionStack/FunctionStack.h"
#include "FunctionStack/IAreaEditor.h"
#include "FunctionStack/IFunctionShell.h"
#include "FunctionStack/IProfilerManager.h"
#include "PointsSelection/SelectionArea.h"
#include "RenderingEngine/RenderingEngine.h"

#include <cmath>
#include <new>
#include <stdexcept>

SelectionFunction::SelectionFunction(FunctionContext& context, FunctionId functionId) : BaseFunction(context, functionId)
{
}

void SelectionFunction::showFunctionName(const QString& name)
{
    context.getShell().statusFuncName(name);
}

void SelectionFunction::information(const QString& text)
{
    context.getNotifier().showMessage(MessageKind::Information, tr("Information"), text);
}

bool SelectionFunction::refuseClick(const FunctionParams& params, bool firstClick)
{
    IProfilerManager& profiler = context.getProfilerManager();
    // The view id counts only while the profiler is enabled; otherwise its last view takes clicks
    // like the others.
    if (profiler.isEnabled() && profiler.getViewId() == params.viewportId) {
        information(tr("Cannot use this function on poly cross section view"));
        return true;
    }
    // Without a view the projection is not checked. Later clicks skip the check too, so a
    // projection changed in mid-outline shows up only in execute.
    if (firstClick && params.view && params.view->getCamera().getProjection() != CAMERA_PROJECTION_ORTHO) {
        information(SelectionArea::notOrthographicMessage());
        return true;
    }
    return false;
}

// Whatever keeps the area from being acted on is said in a box, never only in the log: the
// tool's click is over either way, and the tool is back at its first step for the next area.
void SelectionFunction::execute(const FunctionParams& params, const std::function<void(int)>& run)
{
    // The handlers run from specific to general: the first two types derive from std::exception,
    // so its handler placed first would hide their own messages.
    try {
        run(params.viewportId);
    } catch (const std::invalid_argument&) {
        // The view's projection changed while the outline was drawn.
        information(SelectionArea::notOrthographicMessage());
    } catch (const std::bad_alloc&) {
        context.getNotifier().showMessage(
            MessageKind::Error, tr("Error message"),
            tr("The area was not acted on: there is not enough memory for the points it holds. Draw a smaller "
               "area, or show fewer clouds in the view."));
    } catch (const std::exception& e) {
        context.getNotifier().showMessage(MessageKind::Error, tr("Error message"),
                                          tr("The area was not acted on: %1").arg(userErrorText(e)));
    }
}

void SelectionFunction::endTool()
{
    // popFunction destroys this object, so the context reference and the id are taken into locals
    // first; after it no member may be touched.
    FunctionContext& ctx = context;
    const FunctionId id = getFunctionId();
    ctx.getFunctionStack().popFunction(); // this tool is gone now
    ctx.getAreaEditor().breakCurrentFunction(id);
}

void SelectionFunction::drawPolyline(RenderingEngine& engine, const QVector<CVector3d>& points, const QColor& color)
{
    QVector<Segment> segments;
    for (int i = 1; i < points.size(); ++i)
        segments.append({points[i - 1], points[i], color});
    drawSegments(engine, segments);
}

void SelectionFunction::drawSegments(RenderingEngine& engine, const QVector<Segment>& segments)
{
    if (segments.isEmpty())
        return;
    // Two vertices per segment here, but drawLines takes the number of lines.
    VertexDataBuilderPtr builder = engine.getVertexDataBuilder(int(segments.size()) * 2);
    for (const Segment& s : segments) {
        builder->xyz(float(s.from.m_X), float(s.from.m_Y), float(s.from.m_Z)).rgb(s.color);
        builder->xyz(float(s.to.m_X), float(s.to.m_Y), float(s.to.m_Z)).rgb(s.color);
    }
    engine.drawLines(engine.createVertexBuffer(builder), int(segments.size()));
}

void SelectionFunction::appendDashes(QVector<Segment>& out, const CVector3d& a, const CVector3d& b, double dash,
                                     const QColor& color)
{
    const double length = (b - a).GetLength();
    // Written as a negated test so that a NaN length returns as well, before the division and the
    // conversion to int.
    if (!(length > 0.0))
        return;
    const CVector3d d = (b - a) * (1.0 / length);
    // A dash and its gap take 2 * dash, which must be above zero. Length 4.5 with dash 1 gives
    // int(2.25) + 1 = 3 dashes: 0 to 1, 2 to 3, and 4 to 4.5, the last cut off at b.
    const int n = int(length / dash / 2.0) + 1;
    for (int j = 0; j < n; ++j) {
        const CVector3d from = a + d * (2.0 * dash * j);
        const CVector3d to = dash * (2 * j + 1) > length ? b : a + d * (dash * (2 * j + 1));
        out.append({from, to, color});
    }
}
