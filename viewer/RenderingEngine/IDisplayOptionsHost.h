#pragma once
// What a view's display options ask of the renderer: new pictures, and the attachment of
// the view's model provider to the model layer. The renderer implements it; tests record
// the calls. GUI thread only.
#include "RenderingEngine/IModelProvider.h"

class IDisplayOptionsHost {
public:
    virtual ~IDisplayOptionsHost() = default;
    // A new progressive render of the view; with redrawPreviews its previews are rebuilt.
    // The same requests as IViewManager's (Common/IViewManager.h): the renderer's one
    // implementation serves both.
    virtual void requestFullRender(int viewId, bool redrawPreviews) = 0;
    virtual void forceRenderingEngineRepaint() = 0;
    virtual void attachModelProvider(int viewId, const ModelProviderPtr& provider) = 0;
    virtual void detachModelProvider(int viewId, const QString& name) = 0;
    // The model builder of a new view's options, named `name`; null while no model
    // subsystem is installed (the options then keep their model settings only).
    virtual ModelProviderPtr createModelProvider(const QString& name) = 0;
};

// A host that asks for nothing and makes no model: for views drawn by someone else (an
// export's tile view) and for tests without a renderer.
class NullDisplayOptionsHost : public IDisplayOptionsHost {
public:
    void requestFullRender(int, bool) override {}
    void forceRenderingEngineRepaint() override {}
    void attachModelProvider(int, const ModelProviderPtr&) override {}
    void detachModelProvider(int, const QString&) override {}
    ModelProviderPtr createModelProvider(const QString&) override { return {}; }
};
