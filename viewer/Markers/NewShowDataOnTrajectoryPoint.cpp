/*
 * Holds the latest pointer position from dynamicUpdate and, on a click, emits it shifted by the
 * global origin, with the camera's z axis as direction.
 */
#include "Markers/NewShowDataOnTrajectoryPoint.h"

#include "Cameras/Camera.h"

NewShowDataOnTrajectoryPoint::NewShowDataOnTrajectoryPoint(FunctionContext& context)
    : BaseFunction(context, ShowDataOnTrajectoryFunctionId)
{
}

bool NewShowDataOnTrajectoryPoint::dynamicUpdate(const FunctionParams& params)
{
    insertionPoint = QSharedPointer<CVector3d>::create(params.globalCoords);
    return true;
}

bool NewShowDataOnTrajectoryPoint::dataPointBegin(const FunctionParams& params)
{
    // No point is held until dynamicUpdate has run once.
    if (!insertionPoint || !params.view)
        return false;
    emit showDataOnTrajectoryPoint(*insertionPoint + context.getGlobalOrigin(), params.view->getCamera().getZAxis());
    return true;
}
