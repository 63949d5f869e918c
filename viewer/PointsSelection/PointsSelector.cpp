#include "PointsSelection/PointsSelector.h"

#include "PointsSelection/EditLog.h"
#include "FunctionStack/FunctionContext.h"
#include "FunctionStack/ICrossSectionManager.h"
#include "FunctionStack/IProfilerManager.h"
#include "FunctionStack/IToolViewManager.h"
#include "PointsSelection/SelectionArea.h"
#include "RenderingEngine/ViewDisplayOptions.h"
#include "VelkorGeometry/GeometricProc.h"

namespace {
Planes toPlanes(const QList<CPlane>& list)
{
    return Planes(list.begin(), list.end());
}

using ViewClipping = PointsSelector::ViewClipping;

ViewClipping clippingOf(FunctionContext& context, int viewId)
{
    const ICrossSectionManager& sections = context.getCrossSectionManager();
    const bool showsProfile = context.getProfilerManager().getViewId() == viewId;
    if (!showsProfile && sections.hasAnyCrossSection() && sections.getViewId() == viewId)
        return {toPlanes(sections.getCrossSectionClippingPlanesInExternalCoords(viewId)),
                toPlanes(sections.getCrossSectionClippingPlanesInGlobalCoords(viewId))};
    ViewClipping box{toPlanes(sections.getClippingBoxPlanesInExternalCoords(viewId)), {}};
    if (!box.external.empty())
        box.global = toPlanes(sections.getClippingBoxPlanesInGlobalCoords(viewId));
    return box;
}

} // namespace

SelectionResult PointsSelector::select(FunctionContext& context, int viewId, const SelectionArea& area,
                                       PointsChange& filter, QStringList* skippedFiles) const
{
    eraseNotVisibleClasses(context, viewId, filter);
    SelectionResult result;
    examined = 0;
    if (IToolViewPtr view = context.getViewManager().getView(viewId))
        selectFromClouds(view->getPointsProviders(), area, filter, clippingOf(context, viewId),
                            context.getGlobalOrigin(), result, skippedFiles);
    eraseEmptySelections(result);
    return result;
}

void PointsSelector::eraseNotVisibleClasses(FunctionContext& context, int viewId, PointsChange& filter)
{
    QSet<short> shown;
    if (IToolViewPtr view = context.getViewManager().getView(viewId)) {
        const ViewDisplayOptions& options = view->getDisplayOptions();
        if (options.getCloudDisplayMode() != EDM_NONE)
            shown.unite(options.getCloudClasses());
        if (options.getModelDisplayMode() != EDM_NONE)
            shown.unite(options.getModelClasses());
    }
    filter.setClasses(filter.getClasses().intersect(shown));
}

void PointsSelector::eraseEmptySelections(SelectionResult& result)
{
    for (auto it = result.begin(); it != result.end();)
        it = it.value()->isEmpty() ? result.erase(it) : std::next(it);
}

void PointsSelector::selectFromClouds(const QList<PointsProviderPtr>& providers, const SelectionArea& area,
                                         const PointsChange& filter, const ViewClipping& clipping,
                                         const CVector3d& origin, SelectionResult& result, QStringList* skipped) const
{
    examined = 0;
    Planes culling = area.getBoundingPlanes();
    culling.insert(culling.end(), clipping.external.begin(), clipping.external.end());
    const PointsReadContext readContext{SVector3d{origin.m_X, origin.m_Y, origin.m_Z}, {}};

    for (auto it = providers.crbegin(); it != providers.crend(); ++it) {
        const PointsProviderPtr& provider = *it;
        if (GeometricProc::IsBBoxInsidePlanes(provider->getBoundBox(SVector3d{}), culling) == GeometricProc::esOutside)
            continue;
        const QString name = provider->getSourceName();
        FileSelectionPtr& selection = result[name];
        if (!selection)
            selection = FileSelectionPtr::create(name);
        provider->reset(DT_ALL, culling, readContext);
        PointsBufferPtr buffer = provider->readPoints(kReadPortion);
        const char* missing = buffer->pointsCount == 0 ? nullptr
                              : !buffer->containsIds  ? "PointsSelector::selectFromClouds - buffer->containsIds = false"
                              : !buffer->containsLasts
                                  ? "PointsSelector::selectFromClouds - buffer->containsLasts = false"
                                  : nullptr;
        if (missing) {
            // A cache built without point ids (an ASCII cloud's): its points cannot be addressed.
            qCDebug(lcEdit) << missing;
            if (skipped)
                skipped->append(name);
            provider->finish();
            continue;
        }
        std::vector<int> places; // of the points of a buffer that pass
        while (buffer->pointsCount > 0) {
            const PointsBuffer& b = *buffer;
            examined += b.pointsCount;
            places.resize(size_t(b.pointsCount));
            const int passed = passingPoints(b, area, filter, clipping, places.data());
            selection->addPoints(b, places.data(), passed);
            buffer = provider->readPoints(kReadPortion);
        }
        provider->finish();
        qCDebug(lcEdit) << "selected " << selection->size() << " points from file " << name;
    }
    qCDebug(lcEdit) << "checked = " << examined;
}

int PointsSelector::passingPoints(const PointsBuffer& b, const SelectionArea& area, const PointsChange& filter,
                                  const ViewClipping& clipping, int* places)
{
    const bool filtered = filter.getMode() != PointsChange::Undefined;
    const bool clips = !clipping.global.empty();
    int passed = 0;
    for (int i = 0; i < b.pointsCount; ++i) {
        const float* xyz = b.coords + 3 * i;
        if (filtered && !filter.checkPoint(i, b))
            continue;
        if (!area.containsPoint(xyz))
            continue;
        if (clips && !GeometricProc::PointInsidePlanes(xyz, clipping.global))
            continue;
        places[passed++] = i;
    }
    return passed;
}
