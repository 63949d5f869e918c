#pragma once
// What the tools ask of one view: its id and viewport size, its camera, its pivot, panning,
// links, pixel size, clouds and display options. The view window hands the views out through
// IToolViewManager; the views layer's View answers each call. GUI thread only.
#include "PointsInternal/PointsProvider.h"
#include "VelkorGeometry/CVector3d.h"

#include <QList>
#include <QSharedPointer>

class Camera;
class ViewDisplayOptions;

class IToolView {
public:
    virtual ~IToolView() = default;

    // The viewport id (1 to 4).
    virtual int getViewId() const = 0;
    // Pixels of the view's viewport.
    virtual int getViewportWidth() const = 0;
    virtual int getViewportHeight() const = 0;
    virtual Camera& getCamera() = 0;
    virtual const Camera& getCamera() const = 0;

    // The rotation pivot in global coordinates, computed and kept when missing.
    virtual CVector3d getPivot() = 0;
    virtual void invalidatePivot() = 0;
    // Pans the camera by the pointer's movement in viewport pixels; invalidates the pivot
    // when doUpdatePivot is set.
    virtual void translateByVector(int startX, int startY, int endX, int endY, bool doUpdatePivot) = 0;
    virtual bool isLinked() const = 0;
    // The view this one's camera follows, -1 when none.
    virtual int getLinkViewId() const = 0;
    // World size of one pixel at the camera's middle depth, never negative.
    virtual double getPixelSize() const = 0;
    // New copies of the view's providers on every call (a reading thread takes its own).
    virtual QList<PointsProviderPtr> getPointsProviders() const = 0;
    virtual const ViewDisplayOptions& getDisplayOptions() const = 0;
};

using IToolViewPtr = QSharedPointer<IToolView>;
