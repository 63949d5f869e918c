#pragma once
// "Load entire model" of the display-mode dock: the whole-model dialog over the view's model
// provider, shown modally until the provider has prepared every level or gives up. GUI
// thread only.
#include "DisplayOptions/IWholeModelLoader.h"

class INotifier;

class WindowWholeModel : public IWholeModelLoader {
public:
    // notifier: where the memory message goes (the window's, by default).
    explicit WindowWholeModel(INotifier* notifier = nullptr) : notifier(notifier) {}
    void loadWholeModel(ViewDisplayOptions& options, QWidget* parent) override;

private:
    INotifier* notifier;
};
