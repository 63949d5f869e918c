// Project and configuration files (viewer.cfg, *.qvp: INI text) on any bytes, loaded with
// their data part into one application state. Counts written in the file (clouds, markers,
// marker coordinates) must be bounded by what the file holds.
#include "Settings/SessionSecretStore.h"
#include "Settings/ViewerState.h"
#include "support/FuzzInput.h"
#include "support/QtFuzzSetup.h"

#include <memory>

namespace {

// A window that takes whatever the project names and keeps nothing.
class NullShell final : public IApplicationShell {
public:
    void showStatus(const QString&, MessageLevel) override {}
    void showMessage(ShellMessageKind, const QString&, const QString&) override {}
    QByteArray windowGeometry() const override { return {}; }
    QByteArray windowState() const override { return {}; }
    void restoreWindowGeometry(const QByteArray&) override {}
    void restoreWindowState(const QByteArray&) override {}
    void setAsProjectFile(const QString&) override {}
    void addCloudToProject(const QString&, bool&) override {}
    void addImageToProject(const QString&, bool) override {}
    bool readMissionFile(const QString&) override { return false; }
    void openServerConnection(const SServerConnectionRequest&) override {}
    void downloadBoxesWhenConnected(const QStringList&, const QList<SDoubleBBox>&) override {}
    QStringList markerFiles() const override { return {}; }
    QList<SProjectMarker> unsavedMarkers() const override { return {}; }
    bool readMarkersFile(const QString&) override { return false; }
    void addUnsavedMarker(const SProjectMarker&) override {}
    void addWmsSource(wmssourcedef&) override {}
    void redrawViews(bool) override {}
    void syncDisplayModeSelector() override {}
};

} // namespace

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
        static NullShell shell;
        s->shell = &shell;
        s->setSecretStore(std::make_unique<SessionSecretStore>());
        return s;
    }();
    const std::string& path = vxfuzz::writeInput(data, size, "project.qvp");
    state->Load(QString::fromStdString(path), true);
    return 0;
}
