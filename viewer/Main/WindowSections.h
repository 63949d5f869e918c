#pragma once
// The cross sections, clipping boxes and the profile in the window: it owns the two managers,
// the cross-section dock and the clipping-box dock, installs the managers as the renderer's
// neighbours and as the view window's tool parts and sections, and is the window's part for
// the cross-section tool bar (the dock) and for starting the three tools. Made once the view window exists; it must
// outlive the view window, whose renderer and tools call the managers. GUI thread only.
#include "CrossSections/CrossSectionManagerImplementation.h"
#include "CrossSections/ProfilerManagerImplementation.h"
#include "CrossSections/SectionToolParts.h"
#include "Main/IWindowParts.h"
#include "Views/Window/IViewWindowSections.h"

class ClippingBoxDock;
class CrossSectionDock;
class ViewWindow;

class WindowSections : public IViewWindowSections, public ICrossSectionDock, public ISectionTools {
public:
    // The docks are made with dockParent as their parent and belong to it.
    WindowSections(ViewWindow& viewWindow, QWidget* dockParent);

    CrossSectionDock* dock() const { return m_dock; }
    ClippingBoxDock* boxDock() const { return m_boxDock; }
    CrossSectionManagerImplementation& sections() { return m_sections; }
    ProfilerManagerImplementation& profile() { return m_profile; }

    // --- IViewWindowSections ---
    bool viewContainsCrossSection(int viewId) const override { return m_sections.viewContainsCrossSection(viewId); }
    void removeCrossSectionByViewId(int viewId, bool last) override;
    void setCameraView(int viewId) override { m_sections.setCameraView(viewId); }
    bool isProfileEnabled() const override { return m_profile.isEnabled(); }
    int profileViewId() const override { return m_profile.getViewId(); }
    void removeProfileByViewId(int viewId) override { m_profile.removeProfileByViewId(viewId); }
    void setProfileCamera(View& view) override { m_profile.setProfileCamera(view); }

    // --- ICrossSectionDock ---
    void moveClick(const QString& direction) override;
    QComboBox* getComboDestView() override;
    void changeViewportData() override;
    void setAction(QAction*) override {}

    // --- ISectionTools ---
    void crossProfile() override;
    void brokenCrossProfile() override;
    void editClippingBox() override;

private:
    SectionToolParts toolParts();

    ViewWindow& m_viewWindow;
    Renderer& m_renderer;
    CrossSectionManagerImplementation m_sections;
    ProfilerManagerImplementation m_profile;
    CrossSectionDock* m_dock = nullptr;
    ClippingBoxDock* m_boxDock = nullptr;
};
