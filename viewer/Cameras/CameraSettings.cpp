// Camera: its keys in the project file. The inverse and eye matrices are recomputed, and
// links, saved state and the stereo settings are not stored. Missing keys read as 0, false
// or empty, as the program always read them.
#include "Cameras/Camera.h"

#include "Common/SettingsTable.h"
#include "VelkorGeometry/GeometryQSSerializer.h"

#include <QDebug>
#include <QSettings>

namespace {

const QString kMatrixStack = QStringLiteral("matrixStack");
const QString kCameraToGlobal = QStringLiteral("cameraToGlobalMatrix");
const QString kHasChanged = QStringLiteral("hasChanged");

} // namespace

const SettingsTable<Camera>& Camera::settingsTable()
{
    static const SettingsTable<Camera> table({
        SettingsField("frustum", &Camera::m_frustum),
        SettingsField("verticalFieldOfView", &Camera::m_verticalFieldOfView), // radians
        SettingsField("horizontalFieldOfView", &Camera::m_horizontalFieldOfView),
        SettingsField("eyeSeparation", &Camera::m_eyeSeparation),
        SettingsField("nearPlane", &Camera::m_nearPlane),
        SettingsField("farPlane", &Camera::m_farPlane),
        SettingsField("isRotationLocked", &Camera::m_isRotationLocked),
        SettingsField("isZoomLocked", &Camera::m_isZoomLocked),
        SettingsField("hiResCamera", &Camera::m_hiResCamera),
        SettingsField("calculatedDirectionName", &Camera::m_calculatedDirectionName), // translated
        SettingsField("givenDirectionName", &Camera::m_givenDirectionName),
        // An unknown number reads as orthographic, like a missing key.
        SettingsField("projectionType", &Camera::m_projectionType).validIf([](CameraProjectionType p) {
            return p >= CAMERA_PROJECTION_ORTHO && p <= CAMERA_PROJECTION_STEREO;
        }),
    });
    return table;
}

void Camera::writeToSettings(QSettings& qs)
{
    settingsTable().write(*this, qs);
    qs.beginWriteArray(kMatrixStack, int(m_matrixStack.size()));
    for (int i = 0; i < m_matrixStack.size(); ++i) {
        qs.setArrayIndex(i);
        GeometryQSSerializer::writeMatrix3d(m_matrixStack[i].cameraToGlobalMatrix, kCameraToGlobal, qs);
        qs.setValue(kHasChanged, m_matrixStack[i].hasChanged);
    }
    qs.endArray();
}

void Camera::readFromSettings(QSettings& qs)
{
    qDebug() << "Camera::readFromSettings";
    settingsTable().read(*this, qs);
    // The stored stack is the whole stack the camera had, its bottom set included: it takes
    // the place of the camera's own, so that each opening and save keeps its depth. The names
    // are kept as stored. The size is what the file claims: only elements that are really
    // there are read.
    QList<MatrixSet> stored;
    const int count = qs.beginReadArray(kMatrixStack);
    for (int i = 0; i < count; ++i) {
        qs.setArrayIndex(i);
        if (!qs.contains(kCameraToGlobal) && !qs.contains(kHasChanged))
            break;
        // A set whose matrix is no numbers is left out (noted for the file's reader), never
        // a view from zeros.
        const std::optional<CMatrix3d> matrix = GeometryQSSerializer::readMatrix3d(kCameraToGlobal, qs);
        if (!matrix)
            continue;
        MatrixSet set;
        set.cameraToGlobalMatrix = *matrix;
        set.globalToCameraMatrix = set.cameraToGlobalMatrix.GetInverted();
        set.hasChanged = qs.value(kHasChanged).toBool();
        stored.append(set);
    }
    qs.endArray();
    if (!stored.isEmpty())
        m_matrixStack = stored;
}
