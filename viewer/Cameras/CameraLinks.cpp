// Camera: the edit stack for previews during a drag, the saved state, and the links through
// which followers copy every change of their leader.
//
// Invariant: a camera is in its leader's follower set exactly while it names that leader.
#include "Cameras/Camera.h"

// --- edits ---

void Camera::edit()
{
    m_matrixStack.append(top());
    computeDirectionNames();
}

void Camera::revert()
{
    if (m_matrixStack.size() > 1)
        m_matrixStack.removeLast();
    computeDirectionNames();
}

void Camera::reedit()
{
    revert();
    edit();
}

void Camera::commit()
{
    if (m_matrixStack.size() > 1) {
        m_matrixStack[m_matrixStack.size() - 2] = m_matrixStack.last();
        m_matrixStack.removeLast();
    }
    computeDirectionNames();
}

// --- saved state ---

void Camera::save()
{
    m_savedCamera = SavedCameraPtr::create();
    m_savedCamera->cameraToGlobal = getCameraToGlobal();
    m_savedCamera->verticalFieldOfView = m_verticalFieldOfView;
    m_savedCamera->frustum = m_frustum;
    m_savedCamera->projectionType = m_projectionType;
}

void Camera::restore()
{
    if (!m_savedCamera)
        return;
    const SavedCameraPtr saved = m_savedCamera;
    m_savedCamera.reset();
    m_verticalFieldOfView = saved->verticalFieldOfView;
    m_frustum = saved->frustum;
    m_projectionType = saved->projectionType;
    setTopCameraToGlobal(saved->cameraToGlobal);
    computeDirectionNames();
}

// --- links ---

void Camera::linkTo(Camera& leader)
{
    unlink();
    m_cameraLinkedTo = &leader;
    leader.m_linkedCameras.insert(this);
    leader.updateLinkedCameras();
}

void Camera::unlink()
{
    if (!m_cameraLinkedTo)
        return;
    m_cameraLinkedTo->m_linkedCameras.remove(this);
    m_cameraLinkedTo = nullptr;
}

void Camera::releaseLinks()
{
    unlink();
    const QSet<Camera*> followers = m_linkedCameras;
    m_linkedCameras.clear();
    for (Camera* follower : followers)
        follower->m_cameraLinkedTo = nullptr;
}

void Camera::transferLinksFromCamera(Camera& other)
{
    if (&other == this)
        return;
    releaseLinks();
    Camera* const leader = other.m_cameraLinkedTo;
    const QSet<Camera*> followers = other.m_linkedCameras;
    other.releaseLinks();
    for (Camera* follower : followers)
        follower->linkTo(*this);
    if (leader)
        linkTo(*leader);
}

void Camera::updateLinkedCameras()
{
    // A camera that is already handing its view on is skipped, so a cycle of links ends.
    m_isUpdateInvoker = true;
    const QSet<Camera*> followers = m_linkedCameras;
    for (Camera* follower : followers) {
        if (follower->m_isUpdateInvoker)
            continue;
        follower->inheritView(*this);
        follower->updateLinkedCameras();
    }
    m_isUpdateInvoker = false;
}

void Camera::inheritView(const Camera& leader)
{
    // A follower shows exactly the leader's picture, so its own locks would only get in
    // the way of the leader's changes.
    copyViewFrom(leader);
    m_isRotationLocked = false;
    m_isZoomLocked = false;
}
