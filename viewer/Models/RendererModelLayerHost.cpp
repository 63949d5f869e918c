/*
 * Answers the model layer's requests by passing them on to the renderer, and takes the
 * model-detail setting from the application's state.
 */
#include "Models/RendererModelLayerHost.h"

#include "Renderer/Renderer.h"
#include "RenderingEngine/RenderingEngine.h"
#include "Settings/ViewerState.h"

VertexDataBuilderPtr RendererModelLayerHost::getVertexDataBuilder(int capacity)
{
    // While the renderer has no rendering engine the caller gets an empty pointer, so the result
    // must be checked before use.
    RenderingEngine* engine = renderer.getRenderingEngine();
    return engine ? engine->getVertexDataBuilder(capacity) : VertexDataBuilderPtr();
}

void RendererModelLayerHost::forceRenderingEngineRepaint() { renderer.forceRenderingEngineRepaint(); }

CVector3d RendererModelLayerHost::getGlobalOrigin() const { return renderer.getGlobalOrigin(); }

bool RendererModelLayerHost::sectionPlanesForRange(int viewId, Planes& planes) const
{
    return renderer.sectionPlanesForRange(viewId, planes);
}

ModelReadSettings RendererModelLayerHost::modelReadSettings() const
{
    return ModelReadSettings{renderer.pointsReadContext(), appstate.config.modelDetail};
}
