#pragma once
// The window's seams as the application state sees them, made of the shared fakes, and
// installed in one state.
#include "Settings/ViewerState.h"

#include "support/RecordingNotifier.h"
#include "support/RecordingProjectLoadTarget.h"
#include "support/RecordingViewManager.h"
#include "support/RecordingWindowLayout.h"

struct FakeWindow {
    RecordingNotifier notifier;
    RecordingWindowLayout layout;
    RecordingProjectLoadTarget panel;
    RecordingViewManager views;

    void installIn(ViewerState& state)
    {
        state.setNotifier(&notifier);
        state.setWindowLayout(&layout);
        state.setProjectLoadTarget(&panel);
        state.setViewManager(&views);
    }
};
