#pragma once
// Prepares the whole triangulated model of a view ("Load entire model" in the display-mode
// dock): the models subsystem shows its modal preparation dialog. Until that subsystem is
// installed a stand-in says on the status line that models are not available. GUI thread
// only.
class QWidget;
class ViewDisplayOptions;

class IWholeModelLoader {
public:
    virtual ~IWholeModelLoader() = default;
    virtual void loadWholeModel(ViewDisplayOptions& options, QWidget* parent) = 0;
};
