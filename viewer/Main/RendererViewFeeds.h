#pragma once
// The renderer's per-view point feeds as the cloud points of the data lists reach them.
// GUI thread only.
#include "PointsInternal/IViewFeeds.h"
#include "Renderer/Renderer.h"

class RendererViewFeeds : public IViewFeeds {
public:
    explicit RendererViewFeeds(Renderer& renderer) : m_renderer(renderer) {}

    void attachPointsProvider(int viewId, PointsProviderPtr provider) override
    {
        m_renderer.attachPointsProvider(viewId, provider);
    }
    void detachPointsProvider(int viewId, const QString& sourceName) override
    {
        m_renderer.detachPointsProvider(viewId, sourceName);
    }

private:
    Renderer& m_renderer;
};
