#include "PointsSelection/SelectionArea.h"

#include "Cameras/Camera.h"

#include <QCoreApplication>

#include <stdexcept>

QString SelectionArea::notOrthographicMessage()
{
    return QCoreApplication::translate("SelectionArea",
                                       "Points can be selected only in a view with an orthographic projection");
}

void SelectionArea::requireOrthographic(const Camera& camera, const char* area)
{
    if (camera.getProjection() != CAMERA_PROJECTION_ORTHO)
        throw std::invalid_argument(std::string(area) + " - " + notOrthographicMessage().toStdString());
}
