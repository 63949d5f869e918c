#pragma once
// What a view's display options ask of the renderer: new pictures (through the redraw
// requests of the view manager it extends), and the attachment of the view's model
// provider to the model layer. The renderer implements it; tests record the calls. GUI
// thread only.
#include "Common/IViewManager.h"
#include "RenderingEngine/IModelProvider.h"

class IDisplayOptionsHost : public IViewManager {
public:
    virtual void attachModelProvider(int viewId, const ModelProviderPtr& provider) = 0;
    virtual void detachModelProvider(int viewId, const QString& name) = 0;
    // The model builder of a new view's options, named `name`; null while no model
    // subsystem is installed (the options then keep their model settings only).
    virtual ModelProviderPtr createModelProvider(const QString& name) = 0;
};
