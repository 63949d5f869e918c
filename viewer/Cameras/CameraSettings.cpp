// Camera: its keys in the project file. The inverse and eye matrices are recomputed, and
// links, saved state and the stereo settings are not stored.
#include "Cameras/Camera.h"

#include "VelkorGeometry/GeometryQSSerializer.h"

#include <QDebug>
#include <QSettings>

namespace {

const QString kMatrixStack = QStringLiteral("matrixStack");
const QString kCameraToGlobal = QStringLiteral("cameraToGlobalMatrix");
const QString kHasChanged = QStringLiteral("hasChanged");

} // namespace

void Camera::writeToSettings(QSettings& qs)
{
    qs.setValue(QStringLiteral("frustum"), m_frustum);
    qs.setValue(QStringLiteral("verticalFieldOfView"), m_verticalFieldOfView);
    qs.setValue(QStringLiteral("horizontalFieldOfView"), m_horizontalFieldOfView);
    qs.setValue(QStringLiteral("eyeSeparation"), m_eyeSeparation);
    qs.setValue(QStringLiteral("nearPlane"), m_nearPlane);
    qs.setValue(QStringLiteral("farPlane"), m_farPlane);
    qs.setValue(QStringLiteral("isRotationLocked"), m_isRotationLocked);
    qs.setValue(QStringLiteral("isZoomLocked"), m_isZoomLocked);
    qs.setValue(QStringLiteral("hiResCamera"), m_hiResCamera);
    qs.setValue(QStringLiteral("calculatedDirectionName"), m_calculatedDirectionName);
    qs.setValue(QStringLiteral("givenDirectionName"), m_givenDirectionName);
    qs.setValue(QStringLiteral("projectionType"), int(m_projectionType));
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
    m_frustum = qs.value(QStringLiteral("frustum")).toDouble();
    m_verticalFieldOfView = qs.value(QStringLiteral("verticalFieldOfView")).toDouble();
    m_horizontalFieldOfView = qs.value(QStringLiteral("horizontalFieldOfView")).toDouble();
    m_eyeSeparation = qs.value(QStringLiteral("eyeSeparation")).toDouble();
    m_nearPlane = qs.value(QStringLiteral("nearPlane")).toDouble();
    m_farPlane = qs.value(QStringLiteral("farPlane")).toDouble();
    m_isRotationLocked = qs.value(QStringLiteral("isRotationLocked")).toBool();
    m_isZoomLocked = qs.value(QStringLiteral("isZoomLocked")).toBool();
    m_hiResCamera = qs.value(QStringLiteral("hiResCamera")).toBool();
    m_calculatedDirectionName = qs.value(QStringLiteral("calculatedDirectionName")).toString();
    m_givenDirectionName = qs.value(QStringLiteral("givenDirectionName")).toString();
    const int projection = qs.value(QStringLiteral("projectionType")).toInt();
    if (projection >= CAMERA_PROJECTION_ORTHO && projection <= CAMERA_PROJECTION_STEREO)
        m_projectionType = CameraProjectionType(projection);
    else
        qWarning().noquote() << "Camera::readFromSettings -" << qs.fileName() << ": projectionType"
                             << projection << "is none of 0, 1, 2; the projection stays"
                             << int(m_projectionType);

    // The size is what the file claims; only elements that are really there are read.
    const int count = qs.beginReadArray(kMatrixStack);
    for (int i = 0; i < count; ++i) {
        qs.setArrayIndex(i);
        if (!qs.contains(kCameraToGlobal) && !qs.contains(kHasChanged))
            break;
        MatrixSet set;
        set.cameraToGlobalMatrix = GeometryQSSerializer::readMatrix3d(kCameraToGlobal, qs);
        set.globalToCameraMatrix = set.cameraToGlobalMatrix.GetInverted();
        set.hasChanged = qs.value(kHasChanged).toBool();
        m_matrixStack.append(set);
    }
    qs.endArray();
}
