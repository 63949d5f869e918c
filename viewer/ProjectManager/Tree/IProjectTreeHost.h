#pragma once
// What the tree's nodes ask of the project panel that owns the model. The panel implements
// it and hands itself to the model; tests hand a recorder. GUI thread only.
class IMissionTreeHost;

class IProjectTreeHost {
public:
    virtual ~IProjectTreeHost() = default;
    // A node without properties of its own was selected: the dock shows the empty browser.
    virtual void showEmptyPropertyInspector() = 0;
    // A file's visibility changed: the cloud inspector follows the selection, unshown.
    virtual void refreshCloudProperties() = 0;
    // The mission node left the tree: the loaded mission, its windows and the trajectory
    // controls go with it.
    virtual void missionRemoved() = 0;
    // The mission's nodes' way to the panel; none: the mission nodes open nothing.
    virtual IMissionTreeHost* missionHost() { return nullptr; }
};
