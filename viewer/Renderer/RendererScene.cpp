// What the point-cloud scene asks of the rest of the viewer, answered from the renderer's
// neighbours (plain answers where a neighbour is not installed), the views and the
// application state's data lists and display settings.
#include "Renderer/Renderer.h"

#include "RenderingEngine/DisplayCalc.h"
#include "Settings/ViewerState.h"
#include "SettingsManager/DisplaySettings.h"
#include "SettingsManager/ViewportSettings.h"
#include "VelkorGeometry/GeometricProc.h"

// Passes each question on to one neighbour, the view table or the settings, and keeps no state of
// its own. The neighbour pointers may be null, so they are tested at each call, and a neutral
// value answers instead: default-constructed planes or boxes, false, zero, or the input unchanged.
// Questions that return a box through a reference also return a bool, and the box counts only when
// that is true. Two methods run the other way and pass something on: displayParamsChanged and
// drawWithProfile.
CrossSectionShaderData Renderer::crossSectionPlanes(int viewId) const
{
    return neighbours.crossSections ? neighbours.crossSections->crossSectionPlanes(viewId) : CrossSectionShaderData();
}

// Without the neighbour the call ends at the null test and `box` keeps what the caller had in it,
// so the result must be checked before the box is read.
bool Renderer::crossSectionsBoundingBox(int viewId, SDoubleBBox& box) const
{
    return neighbours.crossSections && neighbours.crossSections->crossSectionsBoundingBox(viewId, box);
}

bool Renderer::sectionPlanesForRange(int viewId, Planes& planes) const
{
    return neighbours.crossSections && neighbours.crossSections->sectionPlanesForRange(viewId, planes);
}

int Renderer::sectionSourceViewId() const
{
    // Views are looked up from id 1 upwards, so 0 names no view.
    return neighbours.crossSections ? neighbours.crossSections->sectionSourceViewId() : 0;
}

int Renderer::profileViewId() const
{
    // No view has the id -1, so without a profile no view is the profile view.
    return viewProfile().isEnabled() ? viewProfile().getViewId() : -1;
}

SDoubleBBox Renderer::profileBoxInProfileCoords() const
{
    return neighbours.profiler ? neighbours.profiler->getBoundingBoxInProfileCoords() : SDoubleBBox();
}

SDoubleBBox Renderer::profileBoxInGlobalCoords() const
{
    return viewProfile().getBoundingBoxInGlobalCoords();
}

bool Renderer::profileContainsPoint(const CVector3d& global) const
{
    return neighbours.profiler && neighbours.profiler->containsPoint(global);
}

CVector3d Renderer::profileFromGlobal(const CVector3d& global) const
{
    // Without a profiler the transformation is the identity: (3, 4, 5) comes back as (3, 4, 5).
    return neighbours.profiler ? neighbours.profiler->getProfileFromGlobalCoords(global) : global;
}

void Renderer::drawWithProfile(RenderingEngine& engine, int primitive, const VertexBufferPtr& buffer, int count) const
{
    // Without a profiler the buffer is not drawn at all; there is no plain drawing in its place.
    if (neighbours.profiler)
        neighbours.profiler->drawWithProfile(engine, primitive, buffer, count);
}

bool Renderer::isPageEnabledForView(int viewId) const
{
    return neighbours.document && neighbours.document->isPageEnabledForView(viewId);
}

double Renderer::pagePointWidth(int viewId) const
{
    return neighbours.document ? neighbours.document->pointWidth(viewId) : 0.0;
}

double Renderer::pageScale(int viewId) const
{
    // The fallback is 1.0, unlike the 0.0 of pagePointWidth, so that multiplying or dividing by it
    // changes nothing.
    return neighbours.document ? neighbours.document->pageScale(viewId) : 1.0;
}

bool Renderer::rasterBoundingBox(SDoubleBBox& box) const
{
    return neighbours.rasters && neighbours.rasters->boundingBox(box);
}

bool Renderer::modelBoundingBox(SDoubleBBox& box) const
{
    return neighbours.models && neighbours.models->boundingBox(box);
}

QVector<SDoubleBBox> Renderer::serverExtents() const
{
    return {}; // no remote-server connection keeps extents yet
}

bool Renderer::loadedCloudsBox(SDoubleBBox& box) const
{
    // The downloads are asked only when the opened files give no box; the two boxes are not
    // united.
    if (appstate.LASfiles.GetBBox(box))
        return true;
    return appstate.srvDownloads.GetBBox(box);
}

void Renderer::displayParamsChanged()
{
    // These are the providers recorded by attachPointsProvider, not the copies handed to the
    // views. One recorded under two view ids is called twice.
    for (const PointsProviderPtr& p : attachedProviders)
        p->displayParamsChanged();
}

PointsReadContext Renderer::pointsReadContext() const
{
    return DisplayCalc::currentReadContext();
}

QList<const ISceneView*> Renderer::views() const
{
    // The list holds bare pointers and keeps no view alive, so it must not be used longer than the
    // views' shared pointers last.
    QList<const ISceneView*> list;
    for (const ViewPtr& view : m_views) // QMap: ascending ids
        list.append(view.data());
    return list;
}

int Renderer::pointSizeSlider(int viewId) const
{
    return Settings::DisplaySettings::getInstance()->getGeneralPointSize(viewId);
}

bool Renderer::pointSizeAutomatic(int viewId) const
{
    return Settings::DisplaySettings::getInstance()->getGeneralPointState(viewId) == Settings::ViewportSettings::AutoState;
}

int Renderer::brightness(int viewId) const
{
    return Settings::DisplaySettings::getInstance()->getGeneralBrightness(viewId);
}
