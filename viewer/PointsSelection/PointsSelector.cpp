#include "PointsSelection/PointsSelector.h"

#include "PointsSelection/EditLog.h"
#include "FunctionStack/FunctionContext.h"
#include "FunctionStack/ICrossSectionManager.h"
#include "FunctionStack/IProfilerManager.h"
#include "FunctionStack/IToolViewManager.h"
#include "PointsSelection/SelectionArea.h"
#include "PointsSelection/SelectionFeed.h"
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
    QSet<quint16> shown;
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
        // A large cloud is read through a copy of its own, so that another fresh copy can read
        // the same points in the same order when the selection's other values are asked for:
        // its points are kept by id and class only, which spares writing most of what it
        // selects into new memory. It is read and tested on a thread of its own while this
        // one keeps what passed.
        if (provider->getPointsCount() >= keepPassFrom)
            selectKept(provider, area, filter, clipping, culling, readContext, *selection, skipped);
        else
            selectWhole(provider, area, filter, clipping, culling, readContext, *selection, skipped);
        qCDebug(lcEdit) << "selected " << selection->size() << " points from file " << name;
    }
    qCDebug(lcEdit) << "checked = " << examined;
}

void PointsSelector::selectWhole(const PointsProviderPtr& provider, const SelectionArea& area,
                                 const PointsChange& filter, const ViewClipping& clipping, const Planes& culling,
                                 const PointsReadContext& readContext, FileSelection& selection,
                                 QStringList* skipped) const
{
    provider->reset(DT_ALL, culling, readContext);
    PointsBufferPtr buffer = provider->readPoints(kReadPortion);
    if (skipsCloud(*buffer, *provider, skipped)) {
        provider->finish();
        return;
    }
    std::vector<int> places; // of the points of a buffer that pass
    while (buffer->pointsCount > 0) {
        const PointsBuffer& b = *buffer;
        examined += b.pointsCount;
        places.resize(size_t(b.pointsCount));
        selection.addPoints(b, places.data(), passingPoints(b, area, filter, clipping, places.data()));
        buffer = provider->readPoints(kReadPortion);
    }
    provider->finish();
}

void PointsSelector::selectKept(const PointsProviderPtr& provider, const SelectionArea& area,
                                const PointsChange& filter, const ViewClipping& clipping, const Planes& culling,
                                const PointsReadContext& readContext, FileSelection& selection,
                                QStringList* skipped) const
{
    // The feed's thread reads the area, the filter and the clipping while this one waits in
    // the feed's destructor at the latest; none of them changes meanwhile. The pass reads what
    // the tests and the selection use; the replay reads every data type, in the same order
    // (the order of a pass does not depend on its data types; the replay checks the ids).
    const int dataTypes = DT_COORDS | DT_CLASSES | DT_IDS | DT_LASTS
                          | (filter.getIntensities().isEmpty() ? 0 : int(DT_INTENSITIES));
    SelectionFeed feed(provider->getCopy(), dataTypes, culling, readContext, kReadPortion,
                       [&area, &filter, &clipping](const PointsBuffer& b, int* places) {
                           return passingPoints(b, area, filter, clipping, places);
                       });
    const SelectionFeed::Portion* portion = &feed.next();
    if (skipsCloud(*portion->buffer, *provider, skipped))
        return;
    selection.beginPass(provider->getCopy(), culling, readContext, kReadPortion);
    while (portion->buffer->pointsCount > 0) {
        examined += portion->buffer->pointsCount;
        selection.addPassPoints(*portion->buffer, portion->places.data(), portion->passed);
        portion = &feed.next();
    }
    selection.endPass();
}

// A cache built without point ids (an ASCII cloud's): its points cannot be addressed, and
// the cloud is named among the skipped ones.
bool PointsSelector::skipsCloud(const PointsBuffer& first, const PointsProvider& provider, QStringList* skipped)
{
    const char* missing = first.pointsCount == 0 ? nullptr
                          : !first.containsIds   ? "PointsSelector::selectFromClouds - buffer->containsIds = false"
                          : !first.containsLasts ? "PointsSelector::selectFromClouds - buffer->containsLasts = false"
                                                 : nullptr;
    if (!missing)
        return false;
    qCDebug(lcEdit) << missing;
    if (skipped)
        skipped->append(provider.getSourceName());
    return true;
}

int PointsSelector::passingPoints(const PointsBuffer& b, const SelectionArea& area, const PointsChange& filter,
                                  const ViewClipping& clipping, int* places)
{
    // Filter, area, clipping: each test over the places the one before kept.
    int passed = b.pointsCount;
    if (filter.getMode() != PointsChange::Undefined) {
        passed = filter.passingPoints(b, places);
    } else {
        for (int i = 0; i < passed; ++i)
            places[i] = i;
    }
    passed = area.keepContained(b.coords, places, passed);
    if (!clipping.global.empty()) {
        int kept = 0;
        for (int j = 0; j < passed; ++j)
            if (GeometricProc::PointInsidePlanes(b.coords + 3 * places[j], clipping.global))
                places[kept++] = places[j];
        passed = kept;
    }
    return passed;
}
