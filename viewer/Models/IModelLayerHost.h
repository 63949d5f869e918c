#pragma once
// What the model layer asks of the renderer it draws for: vertex-data builders, a repaint,
// the global origin, the clipping planes of a view's cross section, and the values each
// model request takes along (read context and model detail). The renderer's adapter
// (RendererModelLayerHost) answers them in the program; tests hand in their own.
// GUI thread only.
#include "Models/ModelProviderWorker.h"
#include "RenderingEngine/VertexDataBuilder.h"
#include "VelkorGeometry/CPlane.h"

class IModelLayerHost {
public:
    virtual ~IModelLayerHost() = default;
    // Null while no drawing engine exists yet.
    virtual VertexDataBuilderPtr getVertexDataBuilder(int capacity) = 0;
    virtual void forceRenderingEngineRepaint() = 0;
    virtual CVector3d getGlobalOrigin() const = 0;
    // The planes (global) of the cross section whose target is the view; false without.
    virtual bool sectionPlanesForRange(int viewId, Planes& planes) const = 0;
    virtual ModelReadSettings modelReadSettings() const = 0;
};
