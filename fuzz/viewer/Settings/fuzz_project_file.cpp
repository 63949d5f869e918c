// Project and configuration files (viewer.cfg, *.qvp: INI text) on any bytes, loaded with
// their data part into one application state, with the window's seams played by the
// recording fakes of the tests (fresh for each input). Counts written in the file (clouds,
// markers, marker coordinates) must be bounded by what the file holds.
#include "Settings/SessionSecretStore.h"
#include "Settings/ViewerState.h"
#include "support/FuzzInput.h"
#include "support/QtFuzzSetup.h"
#include "support/RecordingNotifier.h"
#include "support/RecordingProjectLoadTarget.h"
#include "support/RecordingViewManager.h"
#include "support/RecordingWindowLayout.h"

#include <exception>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vxfuzz::setUpQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // One state for the process: building it prepares the cache folders.
    static ViewerState* state = [] {
        auto* s = new ViewerState("viewer.cfg");
        s->setSecretStore(std::make_unique<SessionSecretStore>());
        return s;
    }();
    RecordingNotifier notifier;
    RecordingWindowLayout layout;
    RecordingProjectLoadTarget panel;
    RecordingViewManager views;
    state->setNotifier(&notifier);
    state->setWindowLayout(&layout);
    state->setProjectLoadTarget(&panel);
    state->setViewManager(&views);
    const std::string& path = vxfuzz::writeInput(data, size, "project.qvp");
    try {
        state->Load(QString::fromStdString(path), true);
    } catch (const std::exception&) {
    }
    state->setViewManager(nullptr);
    state->setProjectLoadTarget(nullptr);
    state->setWindowLayout(nullptr);
    state->setNotifier(nullptr);
    return 0;
}
