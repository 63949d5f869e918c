/*
 * Holds what the areas share: a filter over a list of points, built on the area's own
 * containsPoint, and the check of the camera.
 */
#include "PointsSelection/SelectionArea.h"

#include "Cameras/Camera.h"

#include <QCoreApplication>

#include <stdexcept>

int SelectionArea::keepContained(const float* coords, int* places, int n) const
{
    // kept never passes j, so no unread entry is overwritten: 2, 5, 7 with 5 rejected becomes 2,
    // 7.
    int kept = 0;
    for (int j = 0; j < n; ++j)
        if (containsPoint(coords + 3 * places[j]))
            places[kept++] = places[j];
    return kept;
}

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
