#pragma once
// The web maps over the views: for every switched-on WMS source of the project and every
// top orthographic view that shows WMS maps, the latest map requested for that view's
// range, drawn as one textured rectangle at the range it was requested for. Sources follow
// the project's list frame by frame (a changed definition or layer selection makes a fresh
// source); requests go when a view's range changes, a source is new, or the renderer asks
// after a gesture, never while the renderer blocks them, never for a view that cannot show
// the source's maps, and never to a host the user has not accepted. An arrived map only asks for a repaint. GUI thread only; textures
// are made inside render, with the context current.
#include "Renderer/RendererNeighbours.h"
#include "WMS/WMSSimpleSource.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>

class CameraPtrHolder;

class WMSLayer : public QObject, public IWmsLayer {
    Q_OBJECT
public:
    WMSLayer() = default;

    // IWmsLayer (the renderer)
    void render(View& view, RenderingEngine& engine) override;
    void requestNewMap(View& view) override { requestNewWMSTileFromServer(view); }
    void blockServerRequests(bool blocked) override { serverRequestsBlocked = blocked; }

    void requestNewWMSTileFromServer(const View& view);
    void unblockServerRequest() { serverRequestsBlocked = false; }
    bool areServerRequestsBlocked() const { return serverRequestsBlocked; }
    const QList<WMSSimpleSourcePtr>& sources() const { return wmsSources; }
    // Brings the sources in line with the project's list now (render does it each frame).
    void updateSources();

    // Whether a view's camera can show maps: orthographic, looking from the top.
    static bool cameraSupportsWMS(const View& view);
    // Whether a view shows the area of the project's data: once a cloud or raster is in the
    // scene (the views were fitted to it, or the project's cameras refer to it), or when the
    // project lists none (the views were zoomed to the sources). Before, a view shows the
    // default area around the origin, and a map of it is a wasted request that a slow
    // server answers long after the view has moved.
    static bool viewHasItsExtent(const View& view);

signals:
    void newWMSTileForView(int viewId);
    // Forwarded from the sources.
    void loadingMessage(const QString& text);
    void sourceFailed(const QString& message);

private:
    bool viewHasChanged(const View& view) const;
    // Asks every source of the present list that shows in the view for the view's map.
    void askSources(const View& view);
    bool isNewSource(const WMSSimpleSourcePtr& source) const { return newSources.contains(source); }
    bool matches(const WMSSimpleSource& source, const wmssourcedef& def) const;
    WMSSimpleSourcePtr createSource(const wmssourcedef& def);
    void prepareTextureAndVBForTile(const WMSTilePtr& tile, RenderingEngine& engine);

    QList<WMSSimpleSourcePtr> wmsSources;
    QSet<WMSSimpleSourcePtr> newSources;
    QMap<int, SDoubleRect> previousRangeToView;
    bool serverRequestsBlocked = false;
};
