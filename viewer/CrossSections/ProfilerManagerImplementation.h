#pragma once
// The one profile of a view window: its polyline, up direction and height (the width is the
// shared cross-section settings'), the unrolled view of it in the destination view (the
// profile view), the conversions between global, profile and profile-camera coordinates,
// drawing the profile view's buffers slab by slab, the yellow outline, and the project group
// "ProfilerManager". The renderer draws and clips through it; the tools convert through it.
//
// GUI thread only. The snapper's thread gets an immutable copy of the shape
// (profileContainment), never the live list.
#include "Cameras/Camera.h"
#include "CrossSections/ProfileShape.h"
#include "CrossSections/ProfilerManager.h"
#include "FunctionStack/IProfilerManager.h"
#include "Renderer/RendererNeighbours.h"

class Renderer;

class ProfilerManagerImplementation : public ProfilerManager, public IRendererProfile, public IProfilerManager {
public:
    explicit ProfilerManagerImplementation(Renderer& renderer);

    // --- placing ---
    void setVector(const CVector3d& cameraDir, const CVector3d& start, View& currentView) override;
    void addPoint(const CVector3d& point) override;
    void removeLastPoint() override;
    void editLastPoint(const CVector3d& point) override;
    void editWidth(const CVector3d& point, View& currentView) override;
    void finish() override;
    void removeProfile() override;
    void removeProfileByViewId(int viewId) override;
    void removeProfile(int viewId) override { removeProfileByViewId(viewId); }
    void setProfileCamera(View& view) const override;

    // --- queries ---
    // Whether the profile mode is on.
    bool isEnabled() const override;
    // The profile view: the destination view once a profile is defined and it is not also
    // the source view; -1 otherwise.
    int getViewId() const override;
    int getFromViewId() const;
    SDoubleBBox getBoundingBoxInProfileCoords() const override;
    SDoubleBBox getBoundingBoxInGlobalCoords() const override;
    // The global Z of the profile's middle.
    double getShiftOnZAxis() const;
    bool profileContainsPoint(const CVector3d& global) const { return shape().contains(global); }
    bool containsPoint(const CVector3d& global) const override { return profileContainsPoint(global); }
    CVector3d getProfileFromGlobalCoords(const CVector3d& global) const override;
    CVector3d getGlobalFromProfileCoords(const CVector3d& profile) const override;
    CVector3d getCameraFromGlobalCoords(const CVector3d& global) const override;
    CVector3d getGlobalFromCameraCoords(const CVector3d& camera) const override;
    ProfileContainment profileContainment() const override;

    // --- drawing ---
    // The buffer once per slab, moved by the slab's matrix and clipped to it.
    void drawWithProfile(RenderingEngine& engine, int primitive, const VertexBufferPtr& buffer,
                         int count) const override;
    void drawLinesWithProfile(RenderingEngine& engine, const VertexBufferPtr& buffer, int lineCount) const override;
    // The yellow outline of the slabs in the source and the destination view.
    void render(RenderingEngine& engine, View& view) override;

    // --- project: the group "ProfilerManager"; reading appends to the points held ---
    void writeToSettings(QSettings& qs) override;
    void readFromSettings(QSettings& qs) override;

    // The current shape, with the settings' width.
    ProfileShape shape() const;
    const QList<CVector3d>& points() const { return m_points; }
    CVector3d upDirection() const { return m_up; }
    double height() const { return m_height; }

private:
    void refresh() const;

    Renderer& renderer;
    QList<CVector3d> m_points;
    CVector3d m_up;
    double m_height = 0.0;
    mutable CameraPtr profileCamera;
};
