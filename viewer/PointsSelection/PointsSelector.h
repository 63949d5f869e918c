#pragma once
// Gathers the points of one view that lie in a selection area, pass an edit's filter and lie
// inside the view's cross-section or clipping-box planes, per source file. Reads every cloud
// of the view through its own provider copies, skipping clouds by their boxes and cache cubes
// by the culling planes before any point is read. Clouds whose caches carry no point ids or
// no last-return flags contribute nothing and are named in skippedFiles. No state of its
// own. GUI thread only.
#include "PointsSelection/FileSelection.h"
#include "PointsInternal/PointsProvider.h"
#include "PointsSelection/PointsChange.h"
#include "VelkorGeometry/CVector3d.h"

#include <QStringList>

class FunctionContext;
class SelectionArea;

class PointsSelector {
public:
    static constexpr int kReadPortion = 200000;

    // The classes of `filter` are first narrowed to the classes the view shows (clouds, and
    // models when drawn). Files without a selected point are left out. The source names of
    // clouds that could not take part (no point ids) are added to skippedFiles when given.
    SelectionResult select(FunctionContext& context, int viewId, const SelectionArea& area, PointsChange& filter,
                           QStringList* skippedFiles = nullptr) const;

    // Clouds of at least this many points are read so that the selection keeps only ids and
    // classes and reads the other values again when asked (FileSelection::beginPass).
    static constexpr qint64 kKeepPassFrom = 1000000;
    void setKeepPassFrom(qint64 points) { keepPassFrom = points; }

    // Points examined by the last select(), for the log and the benchmark.
    qint64 lastExamined() const { return examined; }

    // The planes that clip a view besides the area: absolute ones to cull cubes, the same
    // relative to the global origin to test points. Empty when nothing clips.
    struct ViewClipping {
        Planes external;
        Planes global;
    };
    // The reading of the clouds alone: the providers from the last to the first, each
    // skipped by its box or read culled, its points tested in the order filter, area,
    // clipping. origin: the global origin, absolute.
    void selectFromClouds(const QList<PointsProviderPtr>& providers, const SelectionArea& area,
                             const PointsChange& filter, const ViewClipping& clipping, const CVector3d& origin,
                             SelectionResult& result, QStringList* skipped) const;

    // The places of the points of one buffer that pass the filter, the area and the clipping,
    // in order, into places (room for every point); returns their number.
    static int passingPoints(const PointsBuffer& buffer, const SelectionArea& area, const PointsChange& filter,
                             const ViewClipping& clipping, int* places);

private:
    // One cloud read on this thread, its points kept whole.
    void selectWhole(const PointsProviderPtr& provider, const SelectionArea& area, const PointsChange& filter,
                     const ViewClipping& clipping, const Planes& culling, const PointsReadContext& readContext,
                     FileSelection& selection, QStringList* skipped) const;
    // One large cloud, kept by id and class (FileSelection::beginPass), read through a
    // SelectionFeed.
    void selectKept(const PointsProviderPtr& provider, const SelectionArea& area, const PointsChange& filter,
                    const ViewClipping& clipping, const Planes& culling, const PointsReadContext& readContext,
                    FileSelection& selection, QStringList* skipped) const;
    // True when the cloud whose first buffer this is cannot take part; it is then logged and
    // added to `skipped`.
    static bool skipsCloud(const PointsBuffer& first, const PointsProvider& provider, QStringList* skipped);
    static void eraseNotVisibleClasses(FunctionContext& context, int viewId, PointsChange& filter);
    static void eraseEmptySelections(SelectionResult& result);

    qint64 keepPassFrom = kKeepPassFrom;
    mutable qint64 examined = 0;
};
