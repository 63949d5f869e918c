#pragma once
// The model layer's host in the program: the renderer it draws for, and the application's
// model-detail setting. GUI thread only.
#include "Models/IModelLayerHost.h"

class Renderer;

class RendererModelLayerHost : public IModelLayerHost {
public:
    explicit RendererModelLayerHost(Renderer& renderer) : renderer(renderer) {}

    VertexDataBuilderPtr getVertexDataBuilder(int capacity) override;
    void forceRenderingEngineRepaint() override;
    CVector3d getGlobalOrigin() const override;
    bool sectionPlanesForRange(int viewId, Planes& planes) const override;
    ModelReadSettings modelReadSettings() const override;

private:
    Renderer& renderer;
};
