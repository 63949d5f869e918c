#pragma once
// One batch of points for one render request of one view: coordinates (relative to the
// global origin) and colours as the view's providers delivered them, with the request it
// answers and the progress of that request after it. A feed fills it on its own thread and
// hands it to the GUI thread by a queued signal; the view draws it and gives it back for
// reuse. Between the two hand-overs only one thread touches it.
#include "PointsInternal/PointsReadContext.h"
#include "RenderingEngine/ScanScene.h"

#include <QList>
#include <QMetaType>
#include <QSharedPointer>

#include <memory>

class ISceneView;

struct RenderingPortion {
    RenderingPortion(const ISceneView* view, int renderRequestId, int capacity);

    // Never dereferenced by the feed; the view compares it with itself and the scene
    // draws through it on the GUI thread.
    const ISceneView* view;
    int renderRequestId;
    qint64 portionId = 0;             // within its request, from 0
    double currentPortionState = 0.0; // progress of the request after this portion, 0 to 1
    const int capacity;
    std::unique_ptr<float[]> coords;  // 3 a point
    std::unique_ptr<unsigned char[]> colors; // 4 a point
    int count = 0;
    bool isLast = false;              // no further portion of this request follows

    // What the scene draws.
    ScenePortion toScenePortion() const;
};

using RenderingPortionPtr = QSharedPointer<RenderingPortion>;
Q_DECLARE_METATYPE(RenderingPortionPtr)

// What a view hands its feed with a render request, taken on the GUI thread: the feed reads
// nothing of the view or the application while it works.
struct FeedRequest {
    const ISceneView* view = nullptr;
    int renderRequestId = 0;
    // The same planes in the frame of the point buffers (each point is tested) and in
    // absolute coordinates (the providers cull their cubes).
    QList<CPlane> globalPlanes;
    QList<CPlane> externalPlanes;
    // The view's cloud mode and classes for this pass; EDM_NONE ignores the request.
    int cloudDisplayMode = 0;
    DisplayMode normalDisplayMode = dmRGB;
    QSet<quint16> classes;
    // The global origin and colouring of the pass, taken when it was asked for
    // (DisplayCalc::currentReadContext() in the program).
    PointsReadContext readContext;
    // Points provided before the pass stops; negative: no budget (high-resolution export).
    qint64 pointBudget = -1;
};
Q_DECLARE_METATYPE(FeedRequest)

// Registers the types the feeds' queued calls carry (also by name, for invokeMethod).
// Idempotent; the owner of the first feed calls it on the GUI thread.
void registerFeedMetaTypes();
