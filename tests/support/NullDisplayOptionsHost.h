#pragma once
// A display-options host that asks for nothing: for tests that need a view's display options
// but no renderer behind them. Header only.
#include "RenderingEngine/IDisplayOptionsHost.h"

class NullDisplayOptionsHost : public IDisplayOptionsHost {
public:
    void requestFullRender(int, bool) override {}
    void forceRenderingEngineRepaint() override {}
    void attachModelProvider(int, const ModelProviderPtr&) override {}
    void detachModelProvider(int, const QString&) override {}
    ModelProviderPtr createModelProvider(const QString&) override { return {}; }
};
