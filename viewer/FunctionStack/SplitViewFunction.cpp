/*
 * Previews and makes viewport cuts for the two split tools. Each pointer move stores the viewport
 * size and recomputes the line's two ends, which render() then draws in that same pixel space. A
 * click cuts, drops the line until the next move, and hands over to the idle tool once the views
 * are used up.
 */
#include "FunctionStack/SplitViewFunction.h"

#include "FunctionStack/FunctionStack.h"
#include "FunctionStack/IFunctionShell.h"
#include "FunctionStack/IToolViewManager.h"
#include "RenderingEngine/RenderingEngine.h"
#include "Views/ViewportSplitter.h"

SplitViewFunction::SplitViewFunction(FunctionContext& context, FunctionId id, SplitType previewType,
                                     SplitType splitType, const QString& statusName)
    : BaseViewFunction(context, id), m_previewType(previewType), m_splitType(splitType)
{
    statusMessage(tr("Select split position"));
    context.getShell().statusFuncName(statusName);
}

void SplitViewFunction::takeViewportSize(const FunctionParams& params)
{
    // Without a view both sizes become 0, so a size left from another viewport is not reused.
    m_width = params.view ? params.view->getViewportWidth() : 0;
    m_height = params.view ? params.view->getViewportHeight() : 0;
}

void SplitViewFunction::clearLine()
{
    m_splitLineStart = QPoint(-1, -1);
    m_splitLineEnd = QPoint(-1, -1);
}

bool SplitViewFunction::dynamicUpdate(const FunctionParams& params)
{
    takeViewportSize(params);
    // The splitter is asked with x and y, while the line is built from vx and vy, the position
    // inside the viewport.
    if (!context.getViewportSplitter().canSplitAt(params.x, params.y, m_previewType)) {
        clearLine();
    } else if (isHorizontal()) {
        m_splitLineStart = QPoint(0, params.vy);
        m_splitLineEnd = QPoint(m_width, params.vy);
    } else {
        m_splitLineStart = QPoint(params.vx, 0);
        m_splitLineEnd = QPoint(params.vx, m_height);
    }
    return true;
}

bool SplitViewFunction::dataPointBegin(const FunctionParams& params)
{
    takeViewportSize(params);
    ViewportSplitter& splitter = context.getViewportSplitter();
    splitter.splitAt(params.x, params.y, m_splitType);
    clearLine();
    statusMessage(tr("Select split position or end split"));
    context.getViewManager().requestFullRenderAllViews(false);
    // The ids are read after the cut, so the click that creates the last of views 1 to 4 also ends
    // the tool. With ids 1, 2 and 3 it stays active for another cut.
    const QList<int> ids = splitter.treeUsingId();
    if (ids.contains(1) && ids.contains(2) && ids.contains(3) && ids.contains(4))
        context.getFunctionStack().startIdleFunction(); // this tool is gone now
    return true;
}

void SplitViewFunction::render(RenderingEngine& engine, const FunctionParams&)
{
    // Drawn in the viewport's pixels; the line of (-1, -1) lies outside.
    engine.setOrthoProjection(0.0f, float(m_width - 1), 0.0f, float(m_height - 1), -1.0f, 1.0f);
    engine.setIdentityTransformation();
    // The line would otherwise be hidden by scene geometry; the test is switched on again after
    // drawing for whatever is rendered next.
    engine.disableDepthTest();
    VertexDataBuilderPtr builder = engine.getVertexDataBuilder(2);
    builder->xyz(float(m_splitLineStart.x()), float(m_splitLineStart.y()), 0.0f).rgb(QColor(Qt::yellow));
    builder->xyz(float(m_splitLineEnd.x()), float(m_splitLineEnd.y()), 0.0f).rgb(QColor(Qt::yellow));
    engine.setLineWidth(1.5f);
    engine.drawLines(engine.createVertexBuffer(builder), 1);
    engine.enableDepthTest();
}
