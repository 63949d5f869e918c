// "Save document image" end to end on the test command's virtual display (Mesa's software
// OpenGL): in the real main window a project shows a small sheet with a blue grid over a
// generated survey; the tool bar's "Save document image" with the TIFF filter writes a
// picture of the sheet's size at 600 dots per inch (read back with libtiff) whose pixels
// hold the grid. Skips without a display.
#include "GeneratedSurvey.h"
#include "NeedsDisplay.h"
#include "SheetProject.h"

#include "Documents/Document.h"
#include "Main/MainWindow.h"
#include "Main/Startup.h"
#include "Main/StartupOptions.h"
#include "Main/UnattendedDialogs.h"
#include "Main/WindowDocument.h"
#include "Main/WindowScreenshot.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "Renderer/Renderer.h"
#include "SampleSurvey/SampleSurveyGenerator.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QFont>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <tiffio.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Answers the save dialog with a name and the TIFF filter.
class SaveAsTiff : public UnattendedDialogs {
public:
    explicit SaveAsTiff(QString name) : m_name(std::move(name)) {}
    int exec(QDialog& dialog) override
    {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        if (!files)
            return UnattendedDialogs::exec(dialog);
        files->setOption(QFileDialog::DontUseNativeDialog);
        files->selectNameFilter(QStringLiteral("TIFF (*.tif *.tiff)"));
        files->selectFile(m_name);
        return QDialog::Accepted;
    }

private:
    QString m_name;
};

constexpr double kWidthMM = 60.0;
constexpr double kHeightMM = 40.0;

void writeProject(const QString& file, double e)
{
    QSettings qs(file, QSettings::IniFormat);
    qs.setValue("lowDiskSpaceGB", 0); // the conversion must not depend on this machine's free disk
    const double scale = e / (kWidthMM - 20.0); // the grid area spans the survey
    beginShownSheet(qs, kWidthMM, kHeightMM, scale, -10.0 * scale, -10.0 * scale, 255.0);
    qs.endGroup();
    qs.beginGroup("DocumentGrid");
    qs.setValue("enabled", true);
    qs.setValue("intervalVertical", 1);
    qs.setValue("intervalHorizontal", 1);
    for (const char* margin : {"marginLeft", "marginRight", "marginUp", "marginDown"})
        qs.setValue(margin, 10.0);
    qs.setValue("lineWidthSize", e / 4);
    qs.setValue("lineHeightSize", e / 4);
    qs.setValue("lineColor", QColor(0, 0, 255));
    qs.setValue("textFont", QFont());
    qs.setValue("textColor", QColor(0, 0, 255));
    qs.setValue("textBackgroundColor", QColor(Qt::white));
    qs.setValue("pointMaskState", true);
    qs.endGroup();
    qs.sync();
}

} // namespace

TEST(DocumentWindow, SaveDocumentImageWritesASixHundredDpiTiffOfTheSheetWithItsGrid)
{
    VX_SKIP_WITHOUT_GL();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const SampleSurveyOptions options = generatedSurveyOptions(30000);
    const QString survey = writeGeneratedSurvey(dir, options);
    const QString project = dir.filePath("sheet.qvp");
    writeProject(project, SampleSurveyGenerator(options).extent());

    SaveAsTiff answers(dir.filePath("sheet"));
    MainWindowSetup setup;
    setup.dialogs = &answers;
    setup.panelDialogs = &answers;
    setup.capacities = SceneCapacities{};
    auto window = std::make_unique<MainWindow>(setup);
    MainWindow& w = *window;
    w.initializeConnections();
    Startup::showWindow(w, parseStartupOptions({"VexalViewer", project, survey}), nullptr, true);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTRY_VERIFY_WITH_TIMEOUT(WindowScreenshot::isDrawn(w, 1), 180000);
    Document& document = w.windowDocument()->document();
    ASSERT_TRUE(document.isPageEnabledForView(1));

    ASSERT_TRUE(document.ActionRender);
    document.ActionRender->trigger();
    const QString written = dir.filePath("sheet.tiff");
    Renderer& r = *w.getRendererPtr();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(written) && !r.isHiResRenderingInProgress(), 180000);

    TIFF* tif = TIFFOpen(QFile::encodeName(written).constData(), "r");
    ASSERT_NE(tif, nullptr);
    uint32_t width = 0, height = 0;
    float xres = 0, yres = 0;
    uint16_t unit = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres);
    TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yres);
    TIFFGetField(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
    EXPECT_EQ(width, uint32_t(std::ceil(kWidthMM * 600 / 25.4 - 1e-6)));
    EXPECT_EQ(height, uint32_t(std::ceil(kHeightMM * 600 / 25.4 - 1e-6)));
    EXPECT_FLOAT_EQ(xres, 600.0f);
    EXPECT_FLOAT_EQ(yres, 600.0f);
    EXPECT_EQ(unit, RESUNIT_INCH);
    std::vector<uint32_t> raster(size_t(width) * height);
    ASSERT_TRUE(TIFFReadRGBAImageOriented(tif, width, height, raster.data(), ORIENTATION_TOPLEFT, 0));
    TIFFClose(tif);
    int blue = 0, white = 0;
    for (uint32_t p : raster) {
        if (TIFFGetB(p) > 200 && TIFFGetR(p) < 80 && TIFFGetG(p) < 80)
            ++blue;
        if (TIFFGetR(p) > 245 && TIFFGetG(p) > 245 && TIFFGetB(p) > 245)
            ++white;
    }
    // Five vertical and five horizontal grid lines, each some hundreds of dots long.
    EXPECT_GT(blue, 2000);
    // The margins of the white sheet.
    EXPECT_GT(white, int(width) * int(height) / 10);
    // The survey leaves the project with the window, so that a later window test in this
    // process starts without it.
    w.getProjectMngr()->clearTree();
}
