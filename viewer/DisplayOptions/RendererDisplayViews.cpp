/*
 * Forwards each display request to the renderer, looking views up by id at the time of the call
 * and caching none of them. Only the stereo separation is applied here, view by view, on the
 * cameras.
 */
#include "DisplayOptions/RendererDisplayViews.h"

#include "Renderer/Renderer.h"

QList<int> RendererDisplayViews::viewIds() const
{
    return m_renderer.getViewList()->keys();
}

ViewDisplayOptions* RendererDisplayViews::displayOptions(int viewId)
{
    // An id with no view gives nullptr, which callers must check. Otherwise the pointer leads into
    // the view itself, so look it up again rather than keep it.
    const ViewPtr view = m_renderer.getView(viewId);
    return view ? &view->getDisplayOptions() : nullptr;
}

void RendererDisplayViews::requestFullRender(int viewId, bool redrawPreviews)
{
    m_renderer.requestFullRender(viewId, redrawPreviews);
}

void RendererDisplayViews::requestFullRenderAllViews(bool redrawPreviews)
{
    m_renderer.requestFullRenderAllViews(redrawPreviews);
}

void RendererDisplayViews::repaint()
{
    m_renderer.forceRenderingEngineRepaint();
}

void RendererDisplayViews::setLightAngle(double degrees)
{
    m_renderer.setLightAngle(degrees);
}

void RendererDisplayViews::setLightAzimuth(double degrees)
{
    m_renderer.setLightAzimuth(degrees);
}

void RendererDisplayViews::setHaircrossEnabled(bool enabled)
{
    m_renderer.setHaircrossEnabled(enabled);
}

void RendererDisplayViews::setStereoSeparation(double separation)
{
    // Empty entries and views without a camera are skipped.
    for (const ViewPtr& view : *m_renderer.getViewList())
        if (view && view->camera)
            view->camera->modifyStereoSeparation(separation);
}
