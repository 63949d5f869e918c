#include "WMS/WMSLayer.h"

#include "Common/ScopedInfo.h"
#include "RenderingEngine/RenderingEngine.h"
#include "Settings/ViewerState.h"
#include "Views/UnderlayDrawing.h"
#include "Views/View.h"
#include "WMS/WmsUrl.h"

#include <QCoreApplication>

bool WMSLayer::cameraSupportsWMS(const View& view)
{
    if (!view.camera || view.camera->getProjection() != CAMERA_PROJECTION_ORTHO)
        return false;
    return view.camera->getCalculatedDirectionName() == QCoreApplication::translate("WMSLayer", "Top");
}

bool WMSLayer::viewHasItsExtent(const View& view)
{
    if (appstate.LASfiles.count() == 0 && appstate.IMGfiles.count() == 0 && appstate.srvDownloads.count() == 0)
        return true;
    return view.sceneHasExtent();
}

void WMSLayer::render(View& view, RenderingEngine& engine)
{
    if (!view.getDisplayOptions().isWMSVisible() || !cameraSupportsWMS(view))
        return;
    ScopedInfo trace(QStringLiteral("WMSLayer::render"), 0);
    updateSources();
    const int viewId = view.viewport.getId();
    bool requested = false;
    UnderlayDrawing underlay(engine, *view.camera);
    for (const WMSSimpleSourcePtr& source : std::as_const(wmsSources)) {
        if (!source->getShowInView(viewId))
            continue;
        // One request for all sources per frame is enough: each call asks every source. A
        // source made while another view was drawn is still new to this one.
        if (!requested && (viewHasChanged(view) || isNewSource(source) || !source->hasRequestedForView(viewId))) {
            askSources(view);
            requested = true;
        }
        WMSTilePtr tile = source->getTile(viewId);
        if (!tile)
            continue;
        if (tile->hasImage()) {
            prepareTextureAndVBForTile(tile, engine);
            tile->clearImage();
        }
        if (tile->hasTexture())
            underlay.draw(tile->getTexture(), tile->getVertexBuffer());
    }
    previousRangeToView.insert(viewId, view.getRange());
}

bool WMSLayer::viewHasChanged(const View& view) const
{
    const auto it = previousRangeToView.constFind(view.viewport.getId());
    if (it == previousRangeToView.cend())
        return true;
    const SDoubleRect now = view.getRange();
    return now.m_XMax != it->m_XMax || now.m_YMax != it->m_YMax || now.m_XMin != it->m_XMin
        || now.m_YMin != it->m_YMin;
}

bool WMSLayer::matches(const WMSSimpleSource& source, const wmssourcedef& def) const
{
    // The layer selection counts too: a source asks for the layers it was made with.
    return source.sourceDefIsEqualTo(def) && source.getSourceDef().GetNames() == def.GetNames();
}

WMSSimpleSourcePtr WMSLayer::createSource(const wmssourcedef& def)
{
    QString url = def.url;
    if (const std::optional<QString> password = appstate.secrets().retrieve(WmsUrl::secretKey(def.url)))
        url = WmsUrl::withPassword(def.url, *password);
    WMSSimpleSourcePtr source(new WMSSimpleSource(def, url));
    connect(source.data(), &WMSSimpleSource::newTilePrepared, this, &WMSLayer::newWMSTileForView);
    connect(source.data(), &WMSSimpleSource::loadingMessage, this, &WMSLayer::loadingMessage);
    connect(source.data(), &WMSSimpleSource::failed, this, &WMSLayer::sourceFailed);
    return source;
}

void WMSLayer::updateSources()
{
    newSources.clear();
    // A project cleared and another opened with the same source keeps the source, but the
    // new survey moves the origin its maps' ranges are local to.
    const CVector3d origin = appstate.coordInfo.GetOrigin();
    QList<WMSSimpleSourcePtr> kept;
    for (int i = 0; i < appstate.WMSsources.count(); ++i) {
        const SrcEntry* entry = appstate.WMSsources.at(i);
        if (!entry->getVisible())
            continue;
        wmssourcedef def;
        entry->GetData(&def);
        // A project names any host: maps are asked only of those the user accepted (by
        // answering the window's question, or by adding a source in the WMS dialog).
        if (!appstate.wmsHosts().isAccepted(def.url))
            continue;
        WMSSimpleSourcePtr found;
        for (const WMSSimpleSourcePtr& s : std::as_const(wmsSources))
            if (!kept.contains(s) && matches(*s, def)) {
                found = s;
                break;
            }
        if (!found) {
            found = createSource(def);
            newSources.insert(found);
        }
        found->setShowInView(entry->getShowWMSinView());
        found->dropMapsOfAnotherOrigin(origin);
        kept.append(found);
    }
    // Kept sources stay in their order of creation; the new ones come after them.
    QList<WMSSimpleSourcePtr> ordered;
    for (const WMSSimpleSourcePtr& s : std::as_const(wmsSources))
        if (kept.contains(s))
            ordered.append(s);
    for (const WMSSimpleSourcePtr& s : std::as_const(kept))
        if (newSources.contains(s))
            ordered.append(s);
    wmsSources = ordered;
}

void WMSLayer::requestNewWMSTileFromServer(const View& view)
{
    // The renderer asks between frames: a source the project no longer lists (a cleared
    // project) must not ask, nor a kept one with the ranges of a previous origin.
    updateSources();
    askSources(view);
}

void WMSLayer::askSources(const View& view)
{
    ScopedInfo trace(QStringLiteral("WMSLayer::askSources"), 1);
    if (!view.getDisplayOptions().isWMSVisible() || serverRequestsBlocked || !cameraSupportsWMS(view)
        || !viewHasItsExtent(view))
        return;
    const int viewId = view.viewport.getId();
    for (const WMSSimpleSourcePtr& source : std::as_const(wmsSources))
        if (source->getShowInView(viewId))
            source->requestNewTileFromServer(view);
}

void WMSLayer::prepareTextureAndVBForTile(const WMSTilePtr& tile, RenderingEngine& engine)
{
    const TexturePtr texture = engine.createTexture(tile->getImage());
    // Laid as the rasters lie: in the plane z = 0, which each frame draws at the camera's
    // mid-depth, under the clouds.
    constexpr float z = 0.0f;
    const SDoubleRect r = tile->getRange();
    const WMSTexCoords t = tile->getTexCoords();
    VertexDataBuilderPtr b = engine.getVertexDataBuilder(6);
    auto vertex = [&](double x, double y, const CVector2d& tex) {
        b->xyz(float(x), float(y), z).tex(float(tex.m_X), float(tex.m_Y));
    };
    vertex(r.m_XMin, r.m_YMin, t.lowerLeftCorner);
    vertex(r.m_XMax, r.m_YMin, t.lowerRightCorner);
    vertex(r.m_XMax, r.m_YMax, t.upperRightCorner);
    vertex(r.m_XMin, r.m_YMin, t.lowerLeftCorner);
    vertex(r.m_XMax, r.m_YMax, t.upperRightCorner);
    vertex(r.m_XMin, r.m_YMax, t.upperLeftCorner);
    tile->setTextureAndVB(texture, engine.createVertexBuffer(b));
}
