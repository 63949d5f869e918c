// The document a project holds, on any bytes taken as the project's INI text: the sheet, its
// grid and its items are read as a project load reads them, whatever sizes its arrays claim;
// no item is kept past the entries the text holds.
#include "Documents/Document.h"
#include "Views/ViewManager.h"
#include "support/FuzzInput.h"
#include "support/QtFuzzSetup.h"

#include <QGuiApplication>
#include <QSettings>

#include <cstdlib>

namespace {

class NoViews : public ViewManager {
public:
    bool getViewDisplayModes(int, int&, int&) const override { return false; }
    void requestFullRender(int, bool) override {}
    void requestFullRenderAllViews(bool) override {}
    void forceRenderingEngineRepaint() override {}
    void updateModels() override {}
    int getPointsRenderLimit(int) const override { return 0; }
    ViewPtr getView(int) const override { return {}; }
    ViewPtr getLastDataPointView() const override { return {}; }
    void setCursor(ViewCursor) override {}
    void beginHiResRendering(const QString&, int, const SDoubleRect&, double, double, QObject*, const char*) override {}
    bool isHiResRenderingInProgress() const override { return false; }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Fonts and colours of the items need a GUI application; no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    vxfuzz::setUpQtApplication<QGuiApplication>();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static NoViews views;
    static Document document(views, nullptr);
    const std::string& path = vxfuzz::writeInput(data, size, "project.qvp");
    QSettings qs(QString::fromStdString(path), QSettings::IniFormat);
    document.readFromSettings(qs);
    // Each item takes at least its type line.
    if (qsizetype(document.getItems().size()) > qsizetype(size / 10 + 1))
        std::abort();
    return 0;
}
