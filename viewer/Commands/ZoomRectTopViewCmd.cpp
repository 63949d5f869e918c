#include "Commands/ZoomRectTopViewCmd.h"

#include "Commands/CommandTargets.h"
#include "Common/IViewManager.h"
#include "Settings/ViewerState.h"

#include <cmath>
#include <stdexcept>

QString ZoomRectTopViewCmd::getName() const
{
    // A bare name: the peer knows the command by it, whatever the interface's language.
    return QStringLiteral("ZoomRectTopView");
}

QString ZoomRectTopViewCmd::getDescription() const
{
    return QStringLiteral("switch view to Top and zoom specified bounding box");
}

QList<CommandParamInfo> ZoomRectTopViewCmd::getParamsInfos() const
{
    return {
        CommandParamInfo("viewId", CPT_INT, true, QStringLiteral("target view id")),
        CommandParamInfo("minX", CPT_DOUBLE, true, QStringLiteral("zoom rect min x value")),
        CommandParamInfo("maxX", CPT_DOUBLE, true, QStringLiteral("zoom rect max x value")),
        CommandParamInfo("minY", CPT_DOUBLE, true, QStringLiteral("zoom rect min y value")),
        CommandParamInfo("maxY", CPT_DOUBLE, true, QStringLiteral("zoom rect max y value")),
    };
}

void ZoomRectTopViewCmd::additionalParamCheck(const QString& name, const QString& value)
{
    if (name == QLatin1String("viewId")) {
        const int viewId = value.toInt();
        if (viewId < 1 || viewId > 4)
            throw std::runtime_error("ZoomRectTopViewCmd - viewId out of range");
    } else if (!std::isfinite(value.toDouble())) {
        throw std::runtime_error("ZoomRectTopViewCmd - " + name.toStdString() + " is not a finite number");
    }
}

void ZoomRectTopViewCmd::executeImplementation()
{
    // A box with no area cannot be zoomed to: the camera's scale would be infinite.
    if (!(getParamValue("minX").toDouble() < getParamValue("maxX").toDouble())
        || !(getParamValue("minY").toDouble() < getParamValue("maxY").toDouble()))
        throw std::runtime_error("ZoomRectTopViewCmd - the box is empty or inverted");
    const int viewId = getParamValue("viewId").toInt();
    const double originX = appstate.coordInfo.GetOriginX();
    const double originY = appstate.coordInfo.GetOriginY();
    SDoubleBBox box;
    box.m_XMin = getParamValue("minX").toDouble() - originX;
    box.m_YMin = getParamValue("minY").toDouble() - originY;
    box.m_ZMin = 0.0;
    box.m_XMax = getParamValue("maxX").toDouble() - originX;
    box.m_YMax = getParamValue("maxY").toDouble() - originY;
    box.m_ZMax = 1000.0;

    const CommandTargets& targets = commandTargets();
    if (!targets.views->hasView(viewId))
        return;
    targets.views->setCameraTop(viewId);
    targets.views->zoomBoundingBox(viewId, box);
    targets.viewManager->requestFullRender(viewId, false);
}
