// "Save document image" end to end on the test command's virtual display (Mesa's software
// OpenGL): in the real main window a project shows a small sheet with a blue grid over a
// generated survey; the tool bar's "Save document image" with the TIFF filter writes a
// picture of the sheet's size at 600 dots per inch (read back with libtiff) whose pixels
// hold the grid. And the sheet from the project panel: "Add" on the Document node shows a
// white sheet over the survey in view 1, a colour set in the page inspector reaches the
// view, and a layout saved from the document inspector lands in "docLayouts.xml". A sheet
// over a surface model, saved as a picture of several tiles, holds the model wherever the
// sheet on the screen holds it. The picture holds the points and the sheet's own items, and
// none of the markers the sheet on the screen shows. Skips without a display.
#include "CloudsAdded.h"
#include "GeneratedSurvey.h"
#include "NeedsDisplay.h"
#include "ProgramWindow.h"
#include "SheetProject.h"
#include "SurveyTopView.h"
#include "TerrainSurvey.h"

#include "DisplayOptions/Dialogs/CloudDisplayModeWidget.h"
#include "DisplayOptions/Dialogs/DisplayModeDock.h"
#include "DisplayOptions/Dialogs/ModelDisplayModeWidget.h"
#include "Documents/DocItems/Length.h"
#include "Documents/Document.h"
#include "Main/MainWindow.h"
#include "Main/MainWindowForm.h"
#include "Main/UnattendedDialogs.h"
#include "Main/WindowDocument.h"
#include "Main/WindowScreenshot.h"
#include "Markers/MarkersList.h"
#include "ProjectManager/DocPropertiesNodes/DocumentNodes.h"
#include "ProjectManager/DocumentInspectorsManager.h"
#include "ProjectManager/ProjectDocument.h"
#include "ProjectManager/ProjectManagerWidget.h"
#include "ProjectManager/Tree/MarkerNodes.h"
#include "ProjectManager/Tree/treeModel.h"
#include "Renderer/Renderer.h"
#include "SampleSurvey/SampleSurveyGenerator.h"
#include "Widgets/ModalProgressDialog.h"
#include "Settings/ViewerState.h"
#include "Views/Window/ViewWindow.h"
#include "las/LasReader.h"
#include "las/LasWriter.h"
#include "support/TestData.h"
#include "support/WaitFor.h"
#include "viewer/Rasters/TestRasters.h"

#include <QAction>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>
#include <QWindow>
#include <QLineEdit>
#include <QFont>
#include <QImageReader>
#include <QInputDialog>
#include <QComboBox>
#include <QMenu>
#include <QOpenGLWidget>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

#include <tiffio.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

// Answers the save dialog with a name and a filter (TIFF unless told), and keeps the boxes.
class SaveAsTiff : public UnattendedDialogs {
public:
    explicit SaveAsTiff(QString name, QString filter = QStringLiteral("TIFF (*.tif *.tiff)"))
        : m_name(std::move(name)), m_filter(std::move(filter))
    {
    }
    int exec(QDialog& dialog) override
    {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        if (!files)
            return UnattendedDialogs::exec(dialog);
        ++fileDialogs;
        files->setOption(QFileDialog::DontUseNativeDialog);
        files->selectNameFilter(m_filter);
        files->selectFile(m_name);
        return QDialog::Accepted;
    }
    void message(QWidget* parent, MessageKind kind, const QString& title, const QString& text) override
    {
        boxes << text;
        UnattendedDialogs::message(parent, kind, title, text);
    }
    QStringList boxes;
    int fileDialogs = 0;

private:
    QString m_name;
    QString m_filter;
};

// Answers the layout name prompt with a name.
class NameTheLayout : public UnattendedDialogs {
public:
    explicit NameTheLayout(QString name) : m_name(std::move(name)) {}
    int exec(QDialog& dialog) override
    {
        auto* input = qobject_cast<QInputDialog*>(&dialog);
        if (!input)
            return UnattendedDialogs::exec(dialog);
        input->setTextValue(m_name);
        return QDialog::Accepted;
    }

private:
    QString m_name;
};

DocumentNode* documentNodeOf(MainWindow& w)
{
    node* root = w.getProjectMngr()->model()->getRoot();
    for (int i = 0; i < root->childCount(); ++i)
        if (auto* n = qobject_cast<DocumentNode*>(root->child(i)))
            return n;
    return nullptr;
}

constexpr double kWidthMM = 60.0;
constexpr double kHeightMM = 40.0;

void writeProject(const QString& file, const QString& survey, double e, double widthMM, double heightMM)
{
    QSettings qs(file, QSettings::IniFormat);
    qs.beginWriteArray("Clouds", 1);
    qs.setArrayIndex(0);
    qs.setValue("cloud", survey);
    qs.endArray();
    qs.setValue("lowDiskSpaceGB", 0); // the conversion must not depend on this machine's free disk
    const double scale = e / (widthMM - 20.0); // the grid area spans the survey
    beginShownSheet(qs, widthMM, heightMM, scale, -10.0 * scale, -10.0 * scale, 255.0);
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

// The real window opened on a project of the generated survey with a sheet of the given size,
// the save dialog answered by `answers`. The survey leaves the shared point-cloud list with
// the window, whatever happens.
struct SheetWindow {
    SheetWindow(const QTemporaryDir& dir, UnattendedDialogs& answers, double widthMM = kWidthMM, double heightMM = kHeightMM)
    {
        const SampleSurveyOptions options = generatedSurveyOptions(30000);
        const QString survey = writeGeneratedSurvey(dir, options);
        const QString project = dir.filePath("sheet.qvp");
        writeProject(project, survey, SampleSurveyGenerator(options).extent(), widthMM, heightMM);
        window = programWindow(answers, {project});
    }
    ~SheetWindow() { window->getProjectMngr()->clearTree(); }
    // The window shown, view 1 drawn in full and the sheet on it; else what did not come.
    ::testing::AssertionResult shown() const
    {
        if (!QTest::qWaitForWindowExposed(window.get()))
            return ::testing::AssertionFailure() << "the window was never exposed";
        if (!QTest::qWaitFor([this] { return WindowScreenshot::isDrawn(*window, 1); }, 180000))
            return ::testing::AssertionFailure() << "view 1 was not drawn within 180 s";
        if (!window->windowDocument()->document().isPageEnabledForView(1))
            return ::testing::AssertionFailure() << "no sheet in view 1";
        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST(DocumentWindow, SaveDocumentImageWritesASixHundredDpiTiffOfTheSheetWithItsGrid)
{
    VX_SKIP_WITHOUT_GL();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SaveAsTiff answers(dir.filePath("sheet"));
    SheetWindow sheet(dir, answers);
    ASSERT_TRUE(sheet.shown());
    MainWindow& w = *sheet.window;
    Document& document = w.windowDocument()->document();
    // The project's sheet is in the project tree, with its tool bar.
    DocumentNode* sheetNode = documentNodeOf(w);
    ASSERT_TRUE(sheetNode);
    EXPECT_TRUE(sheetNode->isDocumentAdded());
    EXPECT_EQ(sheetNode->childCount(), 3);
    EXPECT_TRUE(w.getDocumentToolBar()->isVisible());

    ASSERT_TRUE(document.ActionRender);
    document.ActionRender->trigger();
    const QString written = dir.filePath("sheet.tiff");
    Renderer& r = *w.getRendererPtr();
    VX_ASSERT_WITHIN(180000, QFile::exists(written) && !r.isHiResRenderingInProgress());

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
}

// The save dialog as a user meets it: shown and active, a name typed into its file-name field,
// Return. The test's display is shared with other test programs, whose windows may take the
// activation from the dialog at any moment, and the keys of an inactive window are nobody's:
// the dialog is activated again until it is active from the first key to its closing, or
// keeps a Return it was given while active (the fault).
class TypeNameAndReturn : public UnattendedDialogs {
public:
    explicit TypeNameAndReturn(QString name) : m_name(std::move(name)) {}
    int exec(QDialog& dialog) override
    {
        auto* files = qobject_cast<QFileDialog*>(&dialog);
        if (!files)
            return UnattendedDialogs::exec(dialog);
        files->setOption(QFileDialog::DontUseNativeDialog);
        QTimer::singleShot(0, files, [this, files] {
            auto* edit = files->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            if (!edit) {
                files->reject();
                return;
            }
            QDeadlineTimer patience(120000);
            while (!patience.hasExpired()) {
                files->raise();
                files->activateWindow();
                if (!QTest::qWaitForWindowActive(files, 1000))
                    continue;
                bool deactivated = false;
                const QMetaObject::Connection watch = QObject::connect(
                    qApp, &QApplication::focusWindowChanged, files,
                    [&](QWindow*) { deactivated |= QApplication::activeWindow() != files; }); // its popups are its own
                // The user goes to the folder and types the file's name: QTest types ASCII
                // only, and the folder's name may hold any letters.
                files->setDirectory(QFileInfo(m_name).absolutePath());
                edit->setFocus(Qt::OtherFocusReason);
                edit->selectAll();
                QTest::keyClicks(edit, QFileInfo(m_name).fileName());
                QTest::keyClick(edit, Qt::Key_Return);
                const bool closed = QTest::qWaitFor([&] { return !files->isVisible() || deactivated; }, 5000)
                                    && !files->isVisible();
                QObject::disconnect(watch);
                if (closed)
                    return;
                if (!deactivated) {
                    returnIgnored = true; // active all along, and still up
                    break;
                }
            }
            neverActive = !returnIgnored;
            files->reject();
        });
        return dialog.exec();
    }
    bool returnIgnored = false;
    bool neverActive = false;

private:
    QString m_name;
};

// Return in the sheet's save dialog saves, as its Save button does.
TEST(DocumentWindow, ReturnInTheSaveDialogsFileNameSaves)
{
    VX_SKIP_WITHOUT_GL();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TypeNameAndReturn answers(dir.filePath("typed"));
    SheetWindow sheet(dir, answers);
    ASSERT_TRUE(sheet.shown());
    MainWindow& w = *sheet.window;
    w.windowDocument()->document().ActionRender->trigger();
    Renderer& r = *w.getRendererPtr();
    VX_ASSERT_WITHIN(180000, !r.isHiResRenderingInProgress());
    ASSERT_FALSE(answers.neverActive) << "the save dialog never stayed active for its keys";
    EXPECT_FALSE(answers.returnIgnored) << "Return in the file-name field did not save";
    EXPECT_FALSE(QDir(dir.path()).entryList({"typed*"}, QDir::Files).isEmpty());
}

// A name typed with the filter's suffix keeps it: "sheet.png" with the PNG filter is written
// as "sheet.png", a PNG of the sheet, and nothing else appears beside it.
TEST(DocumentWindow, ASheetSavedAsSheetPngIsSheetPng)
{
    VX_SKIP_WITHOUT_GL();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    SaveAsTiff answers(dir.filePath("sheet.png"), QStringLiteral("PNG (*.png)"));
    SheetWindow sheet(dir, answers);
    ASSERT_TRUE(sheet.shown());
    MainWindow& w = *sheet.window;
    Document& document = w.windowDocument()->document();

    document.ActionRender->trigger();
    Renderer& r = *w.getRendererPtr();
    VX_ASSERT_WITHIN(180000, !r.isHiResRenderingInProgress());
    EXPECT_EQ(QDir(dir.path()).entryList({"sheet.png*"}, QDir::AllEntries | QDir::Hidden), QStringList{"sheet.png"});
    QImageReader picture(dir.filePath("sheet.png"));
    EXPECT_EQ(picture.format(), QByteArray("png"));
    EXPECT_EQ(picture.size(), QSize(int(std::ceil(kWidthMM * 600 / 25.4 - 1e-6)), int(std::ceil(kHeightMM * 600 / 25.4 - 1e-6))));
}

// A sheet larger than one render tile: every tile holds its part of the white page, the grid
// and the points, and none is left transparent (the tiles' clearing colour is). The
// progress pop-up shows meanwhile, and a second export asked for during it is answered.
TEST(DocumentWindow, ASheetOfSeveralTilesIsWholeInEveryTile)
{
    VX_SKIP_WITHOUT_GL();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    constexpr double widthMM = 200.0, heightMM = 290.0;
    SaveAsTiff answers(dir.filePath("sheet"), QStringLiteral("PNG (*.png)"));
    SheetWindow sheet(dir, answers, widthMM, heightMM);
    ASSERT_TRUE(sheet.shown());
    MainWindow& w = *sheet.window;
    Document& document = w.windowDocument()->document();
    Renderer& r = *w.getRendererPtr();
    const int side = r.getRenderingEngine()->getMaxRenderingBufferSize();
    const int width = int(std::ceil(widthMM * 600 / 25.4 - 1e-6));
    const int height = int(std::ceil(heightMM * 600 / 25.4 - 1e-6));
    const int columns = (width + side - 1) / side, rows = (height + side - 1) / side;
    ASSERT_GE(columns * rows, 4) << "tiles of " << side;

    document.ActionRender->trigger();
    ASSERT_TRUE(r.isHiResRenderingInProgress());
    VX_EXPECT_WITHIN(60000, w.getModalProgressDialog()->isVisible() || !r.isHiResRenderingInProgress());
    EXPECT_TRUE(w.getModalProgressDialog()->isVisible()) << "the pop-up shows while the export runs";
    // A second request is answered at once, without asking for a name.
    const int asked = answers.fileDialogs;
    document.ActionRender->trigger();
    EXPECT_EQ(answers.fileDialogs, asked);
    ASSERT_FALSE(answers.boxes.isEmpty());
    EXPECT_TRUE(answers.boxes.last().contains("still being saved")) << answers.boxes.last().toStdString();

    const QString written = dir.filePath("sheet.png");
    VX_ASSERT_WITHIN(600000, QFile::exists(written) && !r.isHiResRenderingInProgress());
    EXPECT_FALSE(w.getModalProgressDialog()->isVisible());
    const QImage picture(written);
    ASSERT_EQ(picture.size(), QSize(width, height));
    // Tiles count from the bottom left; the image's rows from the top.
    const auto transparent = [](QRgb p) { return qAlpha(p) < 255; };
    const auto blue = [](QRgb p) { return qBlue(p) > 200 && qRed(p) < 80 && qGreen(p) < 80; };
    const auto white = [](QRgb p) { return qRed(p) > 245 && qGreen(p) > 245 && qBlue(p) > 245; };
    const auto other = [&](QRgb p) { return !transparent(p) && !blue(p) && !white(p); };
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const int x = column * side, bottom = row * side;
            const int w2 = std::min(side, width - x), h2 = std::min(side, height - bottom);
            const QRect tile(x, height - bottom - h2, w2, h2);
            const std::string where = "tile " + std::to_string(column) + "," + std::to_string(row);
            EXPECT_EQ(SurveyTopView::count(picture, tile, transparent), 0) << where;
            EXPECT_GT(SurveyTopView::count(picture, tile, white), w2 * h2 / 20) << where;
            EXPECT_GT(SurveyTopView::count(picture, tile, blue), 1000) << where << ": grid lines";
            EXPECT_GT(SurveyTopView::count(picture, tile, other), 1000) << where << ": points";
        }
    }
}

// The picture is what the sheet's own items, the points and the model give: the markers the
// sheet on the screen shows (a pin, a line across the sheet's edge, a shape and a relative Z
// marker, red in the Default group, the relative Z marker's name in green) leave no pixel in
// it, while a length placed with the Document tool bar (orange) is there. A raster under the
// survey (cyan) shows on the screen beside the sheet only: the page hides it. No point of the
// survey is as red, green, orange or cyan as these (its colours stay within 20 to 230).
TEST(DocumentWindow, ThePictureHoldsThePointsAndTheSheetsItemsAndNoMarker)
{
    VX_SKIP_WITHOUT_GL();
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    SaveAsTiff answers(out.filePath("sheet"), QStringLiteral("PNG (*.png)"));
    // A 60 mm sheet over the survey from a tenth to eight tenths of it: one tile at 600 dpi.
    constexpr double low = 0.1, high = 0.8, sizeMM = 60.0;
    const auto writeProject = [](const QString& file, double e) {
        writeBareSheetProject(file, e, sizeMM, low, high);
        const SampleSurveyOptions survey = generatedSurveyOptions(30000);
        testrasters::Spec cyan;
        cyan.originX = survey.originX;
        cyan.originY = survey.originY + e;
        cyan.pixel = e / cyan.cols;
        cyan.value = [](int b, int, int) { return b == 0 ? 0 : 255; };
        const QString raster = QFileInfo(file).dir().filePath("under.tif");
        ASSERT_TRUE(testrasters::writeGeoTiff(raster, cyan));
        QSettings qs(file, QSettings::IniFormat);
        qs.beginWriteArray("Images", 1);
        qs.setArrayIndex(0);
        qs.setValue("image", raster);
        qs.endArray();
    };
    SurveyTopView run(30000, writeProject, &answers);
    ASSERT_TRUE(run.ready()) << run.problem().toStdString();
    ASSERT_EQ(appstate.IMGfiles.count(), 1);
    MainWindow& w = *run.window;
    Document& document = w.windowDocument()->document();
    ASSERT_TRUE(document.isPageEnabledForView(1));
    MarkersList& list = *w.getProjectMngr()->model()->marker->getMarkerList();
    ViewMouse& mouse = *run.mouse;

    list.ActionPlacePointMarker->trigger();
    mouse.click(run.at(0.3, 0.3));
    list.ActionPlaceLineMarker->trigger();
    for (const CVector3d& p : {run.at(0.5, 0.5), run.at(0.7, 0.6), run.at(0.95, 0.6)})
        mouse.click(p);
    mouse.click(run.at(0.95, 0.6), Qt::RightButton);
    list.ActionPlaceShapeMarker->trigger();
    for (const CVector3d& p : {run.at(0.2, 0.6), run.at(0.4, 0.6), run.at(0.3, 0.75)})
        mouse.click(p);
    mouse.click(run.at(0.3, 0.75), Qt::RightButton);
    list.ActionPlaceDzMarker->trigger();
    mouse.move(run.at(0.5, 0.2));
    mouse.click(run.at(0.5, 0.2));
    mouse.move(run.at(0.6, 0.3));
    mouse.click(run.at(0.6, 0.3));
    ASSERT_EQ(list.getCount(), 4u);

    const QColor orange(255, 128, 0);
    document.setElementColor(orange);
    document.setElementsHighlight(orange);
    document.setMeasureLineWidth(0.3);
    w.documentActionClick(3); // "Length direct"
    for (const CVector3d& p : {run.at(0.2, 0.45), run.at(0.6, 0.45), run.at(0.4, 0.5)}) {
        mouse.move(p);
        mouse.click(p);
    }
    ASSERT_EQ(document.getItems().size(), 1);
    const auto length = document.getItems().first().dynamicCast<Length>();
    ASSERT_TRUE(length);

    const auto red = [](QRgb p) { return qRed(p) > 240 && qGreen(p) < 15 && qBlue(p) < 15; };
    const auto green = [](QRgb p) { return qGreen(p) > 240 && qRed(p) < 15 && qBlue(p) < 15; };
    const auto isOrange = [](QRgb p) { return qRed(p) > 240 && qGreen(p) > 100 && qGreen(p) < 160 && qBlue(p) < 15; };
    const auto isCyan = [](QRgb p) { return qRed(p) < 15 && qGreen(p) > 240 && qBlue(p) > 240; };
    const QImage screen = run.frame();
    ASSERT_FALSE(screen.isNull());
    EXPECT_GT(SurveyTopView::count(screen, screen.rect(), isCyan), 100) << "the raster beside the sheet";
    EXPECT_GT(SurveyTopView::count(screen, screen.rect(), red), 100) << "the markers on the screen";
    EXPECT_GT(SurveyTopView::count(screen, screen.rect(), green), 10) << "the relative Z marker's name";
    EXPECT_GT(SurveyTopView::count(screen, screen.rect(), isOrange), 20) << "the length on the screen";

    document.ActionRender->trigger();
    Renderer& r = run.renderer();
    VX_ASSERT_WITHIN(180000, QFile::exists(out.filePath("sheet.png")) && !r.isHiResRenderingInProgress());
    const QImage picture(out.filePath("sheet.png"));
    const int side = int(std::ceil(sizeMM * 600 / 25.4 - 1e-6));
    ASSERT_EQ(picture.size(), QSize(side, side));
    EXPECT_EQ(SurveyTopView::count(picture, picture.rect(), red), 0) << "no marker";
    EXPECT_EQ(SurveyTopView::count(picture, picture.rect(), green), 0) << "no marker's name";
    EXPECT_EQ(SurveyTopView::count(picture, picture.rect(), isCyan), 0) << "the page hides the raster";
    // The length where the sheet has it (the sheet's corner and side in the views' units).
    const CVector3d corner = document.getPageOrigin(1);
    const double sheetSide = sizeMM * document.getPageScale(1);
    const CVector3d middle = (length->startPoint + length->endPoint) * 0.5;
    const QPoint at(int((middle.m_X - corner.m_X) / sheetSide * side),
                    int(side - (middle.m_Y - corner.m_Y) / sheetSide * side));
    EXPECT_GT(SurveyTopView::count(picture, SurveyTopView::around(at, 40), isOrange), 100) << "the length";
    const auto point = [](QRgb p) {
        return std::min({qRed(p), qGreen(p), qBlue(p)}) >= 15 && std::max({qRed(p), qGreen(p), qBlue(p)}) <= 235;
    };
    EXPECT_GT(SurveyTopView::count(picture, picture.rect(), point), side * side / 50) << "the points";
}

TEST(DocumentWindow, TheDocumentNodeShowsTheSheetItsInspectorColoursItAndALayoutIsSaved)
{
    VX_SKIP_WITHOUT_GL();
    const QString layouts = appstate.userHomeDirPath + QStringLiteral("/docLayouts.xml");
    NameTheLayout answers(QStringLiteral("Plan"));
    SurveyTopView stage(40000, {}, &answers);
    ASSERT_TRUE(stage.ready()) << stage.problem().toStdString();
    MainWindow& w = *stage.window;
    Document& document = w.windowDocument()->document();
    ASSERT_TRUE(w.windowDocument()->projectDocument());
    DocumentInspectorsManager& manager = w.windowDocument()->projectDocument()->manager();

    // The panel's tree holds the Document node, empty.
    DocumentNode* sheetNode = documentNodeOf(w);
    ASSERT_TRUE(sheetNode);
    treeModel& model = *w.getProjectMngr()->model();
    const QModelIndex index = model.indexOf(sheetNode);
    EXPECT_EQ(model.data(index, Qt::DisplayRole).toString(), QString("Document"));
    EXPECT_EQ(model.data(index, Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    EXPECT_FALSE(sheetNode->isDocumentAdded());
    EXPECT_FALSE(document.isPageEnabledForView(1));

    const auto white = [](QRgb p) { return qRed(p) > 245 && qGreen(p) > 245 && qBlue(p) > 245; };
    const QImage before = stage.frame();
    ASSERT_FALSE(before.isNull());
    const int whiteBefore = SurveyTopView::count(before, before.rect(), white);

    // "Add" from the node's menu shows the sheet in view 1, with the tool bar.
    std::unique_ptr<QMenu> menu(sheetNode->createMenu(nullptr));
    QAction* add = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == QLatin1String("Add"))
            add = a;
    ASSERT_TRUE(add);
    add->trigger();
    ASSERT_TRUE(sheetNode->isDocumentAdded());
    EXPECT_EQ(sheetNode->childCount(), 3);
    EXPECT_EQ(model.data(index, Qt::CheckStateRole).toInt(), int(Qt::Checked));
    EXPECT_TRUE(w.getProjectMngr()->projectView()->isExpanded(index));
    EXPECT_TRUE(w.getDocumentToolBar()->isVisible());
    EXPECT_EQ(manager.documentInspector.getViewId(), 1);
    ASSERT_TRUE(document.isPageEnabledForView(1));

    const QImage sheet = stage.frame();
    ASSERT_FALSE(sheet.isNull());
    const int area = sheet.width() * sheet.height();
    const int whiteWithSheet = SurveyTopView::count(sheet, sheet.rect(), white);
    EXPECT_GT(whiteWithSheet, whiteBefore + area / 20) << whiteBefore << " -> " << whiteWithSheet;

    // A page colour chosen in the page inspector is the sheet's colour in the view.
    const QColor amber(250, 210, 60);
    PageSettings page = document.getPageSettings();
    page.backgroundColor = amber;
    manager.pagePropertyInspector.setParameters(page);
    EXPECT_EQ(manager.pagePropertyInspector.getBackgroundColor(), amber);
    const QImage coloured = stage.frame();
    ASSERT_FALSE(coloured.isNull());
    const auto isAmber = [](QRgb p) {
        return std::abs(qRed(p) - 250) < 10 && std::abs(qGreen(p) - 210) < 10 && std::abs(qBlue(p) - 60) < 12;
    };
    EXPECT_GT(SurveyTopView::count(coloured, coloured.rect(), isAmber), area / 20);
    EXPECT_LT(SurveyTopView::count(coloured, coloured.rect(), white), whiteBefore + area / 40);

    // "Save as.." in the document inspector, named "Plan", writes the layout to the file.
    const int saveAs = int(manager.documentInspector.layoutEntries().indexOf(QStringLiteral("Save as..")));
    ASSERT_GT(saveAs, 0);
    manager.documentInspector.chooseLayoutEntry(saveAs);
    EXPECT_EQ(manager.documentInspector.getActiveLayoutName(), QString("Plan"));
    QFile file(layouts);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << layouts.toStdString();
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(file.readAll()));
    const QDomElement root = doc.documentElement();
    EXPECT_EQ(root.tagName(), QString("Document_layouts"));
    const QDomElement plan = root.lastChildElement();
    EXPECT_EQ(plan.tagName(), QString("Plan"));
    const QDomElement colour = plan.firstChildElement("Page").firstChildElement("Background_color");
    EXPECT_EQ(colour.firstChildElement("r").text(), QString("250"));
    EXPECT_EQ(colour.firstChildElement("g").text(), QString("210"));
    EXPECT_EQ(colour.firstChildElement("b").text(), QString("60"));
    EXPECT_EQ(plan.firstChildElement("Page").firstChildElement("Width_mm").text(), QString("200"));

    // "Remove" takes the sheet off the view again.
    for (QAction* a : menu->actions())
        if (a->text() == QLatin1String("Remove"))
            a->trigger();
    EXPECT_FALSE(sheetNode->isDocumentAdded());
    EXPECT_FALSE(document.isPageEnabledForView(1));
    EXPECT_FALSE(w.getDocumentToolBar()->isVisible());
}

namespace {

// A pixel of the lit model: neither the white page nor the black of an empty view. Inside
// the sheet's grid area nothing else is drawn with the points off (the grid lines, under the
// model, are a pixel wide).
bool modelPixel(QRgb p)
{
    return std::min({qRed(p), qGreen(p), qBlue(p)}) < 235 && std::max({qRed(p), qGreen(p), qBlue(p)}) > 8;
}

struct SheetModelCase {
    const char* name;
    bool shared; // the shared data's airborne crop, else the terrain above
};

class SheetModelExport : public testing::TestWithParam<SheetModelCase> {};

} // namespace

// As a surveyor makes it: the cloud opened on the command line, view 1 from above with the
// points off and the model in Elevation from the ground class alone ("Load entire model"
// not pressed), the sheet added from the project panel and the view fitted onto it, then
// "Save document image" as a PNG of several tiles. Over a grid of cells of the sheet, each
// cell holds as much model in the picture as on the screen. Then File > New project (Yes):
// nothing of the terrain stays drawn, and a survey opened next, 10 km away, shows its own
// model only.
TEST_P(SheetModelExport, ThePictureHoldsTheModelWhereTheSheetOnTheScreenDoes)
{
    VX_SKIP_WITHOUT_GL();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString cloud;
    if (GetParam().shared) {
        VX_REQUIRE_SHARED_DATA();
        cloud = QString::fromStdString(vxtest::sharedFile("las/pdal-4_6_crop.las").string());
        if (!QFile::exists(cloud))
            GTEST_SKIP() << cloud.toStdString() << " is absent";
    } else {
        cloud = writeTerrain(dir);
    }
    SaveAsTiff answers(dir.filePath("sheet"), QStringLiteral("PNG (*.png)"));
    std::unique_ptr<MainWindow> window = programWindow(answers, {cloud});
    struct Leave {
        MainWindow& w;
        ~Leave() { w.getProjectMngr()->clearTree(); }
    } leave{*window};
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    VX_ASSERT_WITHIN(180000, WindowScreenshot::isDrawn(*window, 1));
    MainWindow& w = *window;
    Renderer& r = *w.getRendererPtr();
    const ViewPtr view = r.getView(1);
    auto* gl = qobject_cast<QOpenGLWidget*>(w.getViewWindow()->getRenderingEngineWidget());
    ASSERT_TRUE(view && gl);
    // The cloud's own extent (the scene's box is that of its cache's cubes), in the views'
    // coordinates.
    const LasHeader header = LasReader(QFile::encodeName(cloud).toStdString()).header();
    const CVector3d origin = r.getGlobalOrigin();
    const SDoubleBBox extent{header.minX - origin.m_X, header.minY - origin.m_Y, header.minZ - origin.m_Z,
                             header.maxX - origin.m_X, header.maxY - origin.m_Y, header.maxZ - origin.m_Z};
    view->camera->setProjection(CAMERA_PROJECTION_ORTHO);
    view->camera->setCamera(CVector3d((extent.m_XMin + extent.m_XMax) / 2, (extent.m_YMin + extent.m_YMax) / 2,
                                      extent.m_ZMax + 1000),
                            CVector3d(0, 0, -1), CVector3d(0, 1, 0));
    view->zoomBoundingBox(extent);
    // Drawn once from there: the sheet is placed between the near and far planes of a camera
    // that has seen the survey.
    r.requestFullRenderAllViews(false);
    VX_ASSERT_WITHIN(120000, viewDrawn(r));

    DisplayModeDock& dock = *w.getDisplayModeEditor();
    dock.cloudEditor()->modeCombo()->setCurrentText("None");
    dock.modelEditor()->modeCombo()->setCurrentText("Elevation");
    ASSERT_EQ(view->getDisplayOptions().getModelDisplayMode(), EDM_ELEVATION);
    view->getDisplayOptions().setModelClasses({2});

    DocumentNode* sheetNode = documentNodeOf(w);
    ASSERT_TRUE(sheetNode);
    std::unique_ptr<QMenu> menu(sheetNode->createMenu(nullptr));
    for (QAction* a : menu->actions())
        if (a->text() == QLatin1String("Add"))
            a->trigger();
    Document& document = w.windowDocument()->document();
    ASSERT_TRUE(document.isPageEnabledForView(1));
    const PageSettings& page = document.getPageSettings();
    const double s = document.getPageScale(1);
    const CVector3d corner = document.getPageOrigin(1);
    const double widthMM = page.horizontalSizeInMM, heightMM = page.verticalSizeInMM;
    SDoubleBBox sheetBox = extent;
    sheetBox.m_XMin = corner.m_X;
    sheetBox.m_YMin = corner.m_Y;
    sheetBox.m_XMax = corner.m_X + widthMM * s;
    sheetBox.m_YMax = corner.m_Y + heightMM * s;
    view->zoomBoundingBox(sheetBox);

    // The screen once its model has come (no points are drawn: the model is all there is).
    ILoadingLayer* models = r.getNeighbours().models;
    ASSERT_TRUE(models);
    const auto settledFrame = [&] {
        r.requestFullRenderAllViews(false);
        EXPECT_TRUE(QTest::qWaitFor([&] { return models->isSettled(*view); }, 120000)) << "the model did not come";
        // The buffers reach the card as frames are drawn: the screen is the frame that the
        // next two repeat.
        QImage frame = gl->grabFramebuffer();
        int same = 0;
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                const QImage next = gl->grabFramebuffer();
                same = next == frame ? same + 1 : 0;
                frame = next;
                return same >= 2;
            },
            60000))
            << "the frame did not settle";
        return frame;
    };
    const QImage screen = settledFrame();
    constexpr int kColumns = 4, kRows = 6;
    const double inset = 0.1; // clear of the margins, the frame and the grid's labels
    const auto cellOfPage = [&](int c, int row, const std::function<QPointF(double, double)>& at) {
        const double x0 = widthMM * (inset + (1 - 2 * inset) * c / kColumns);
        const double x1 = widthMM * (inset + (1 - 2 * inset) * (c + 1) / kColumns);
        const double y0 = heightMM * (inset + (1 - 2 * inset) * row / kRows);
        const double y1 = heightMM * (inset + (1 - 2 * inset) * (row + 1) / kRows);
        return QRectF(at(x0, y0), at(x1, y1)).normalized().toRect().adjusted(1, 1, -1, -1);
    };
    ViewMouse onScreen(*gl, r);
    const auto screenAt = [&](double x, double y) {
        return QPointF(onScreen.at(CVector3d(corner.m_X + x * s, corner.m_Y + y * s, corner.m_Z)));
    };

    document.ActionRender->trigger();
    const QString written = dir.filePath("sheet.png");
    VX_ASSERT_WITHIN(600000, QFile::exists(written) && !r.isHiResRenderingInProgress());
    const QImage picture(written);
    ASSERT_FALSE(picture.isNull());

    const double dots = 600 / 25.4;
    const int tile = r.getRenderingEngine()->getMaxRenderingBufferSize();
    ASSERT_GT(qint64(picture.width()) * picture.height(), qint64(tile) * tile) << "one tile only";
    const auto pictureAt = [&](double x, double y) { return QPointF(x * dots, picture.height() - y * dots); };

    int modelled = 0;
    for (int row = 0; row < kRows; ++row)
        for (int c = 0; c < kColumns; ++c) {
            const QRect onScreenCell = cellOfPage(c, row, screenAt), inPicture = cellOfPage(c, row, pictureAt);
            ASSERT_TRUE(QRect(QPoint(0, 0), screen.size()).contains(onScreenCell)) << "the sheet is not all on the screen";
            const double shown = double(SurveyTopView::count(screen, onScreenCell, modelPixel)) / onScreenCell.width()
                / onScreenCell.height();
            const double exported = double(SurveyTopView::count(picture, inPicture, modelPixel)) / inPicture.width()
                / inPicture.height();
            modelled += shown > 0.5 ? 1 : 0;
            EXPECT_NEAR(exported, shown, 0.15) << "cell " << c << ", " << row << " (picture " << inPicture.x() << ", "
                                               << inPicture.y() << " " << inPicture.width() << " x "
                                               << inPicture.height() << ")";
        }
    EXPECT_GT(modelled, GetParam().shared ? 0 : kColumns * kRows * 3 / 4) << "the screen shows too little model";
    if (GetParam().shared)
        return;

    w.form().actionClear_Project_Data->trigger();
    EXPECT_FALSE(document.isPageEnabledForView(1));
    // The view's own area, below its title bar and clear of the camera box at its top right.
    const Viewport& vp = view->getViewportRect();
    const QRect viewArea(vp.getXMin(), r.getHeight() - vp.getYMax() + 2, vp.getWidth() * 3 / 4, vp.getHeight() - 4);
    const QImage empty = settledFrame();
    EXPECT_EQ(SurveyTopView::count(empty, viewArea, modelPixel), 0) << "the old model is still drawn";

    const QString next = writeTerrain(dir, QStringLiteral("next.las"), 522000.0, 5413000.0, 200);
    bool warn = true;
    w.openCloud(next, warn, 0, 1);
    VX_ASSERT_WITHIN(180000, cloudsAdded(w, 1));
    SDoubleBBox nextExtent;
    ASSERT_TRUE(r.getScanScene().getBoundingBoxPointClouds(nextExtent, 1));
    view->camera->setCamera(CVector3d((nextExtent.m_XMin + nextExtent.m_XMax) / 2,
                                      (nextExtent.m_YMin + nextExtent.m_YMax) / 2, nextExtent.m_ZMax + 1000),
                            CVector3d(0, 0, -1), CVector3d(0, 1, 0));
    SDoubleBBox around = nextExtent; // the survey in the middle third of the view
    const double grow = nextExtent.m_XMax - nextExtent.m_XMin;
    around.m_XMin -= grow;
    around.m_XMax += grow;
    around.m_YMin -= grow;
    around.m_YMax += grow;
    view->zoomBoundingBox(around);
    const QImage shown = settledFrame();
    const QRect survey = QRect(onScreen.at(CVector3d(nextExtent.m_XMin, nextExtent.m_YMin, nextExtent.m_ZMax)),
                               onScreen.at(CVector3d(nextExtent.m_XMax, nextExtent.m_YMax, nextExtent.m_ZMax)))
                             .normalized();
    const int inside = SurveyTopView::count(shown, survey.adjusted(2, 2, -2, -2), modelPixel);
    const QRect ring = survey.adjusted(-survey.width() / 2, -survey.height() / 2, survey.width() / 2, survey.height() / 2);
    const int all = SurveyTopView::count(shown, ring, modelPixel);
    EXPECT_GT(inside, survey.width() * survey.height() / 2) << "the new survey's model is not drawn";
    EXPECT_LT(all - inside, survey.width() * 4 + survey.height() * 4) << "model drawn outside the new survey";
}

INSTANTIATE_TEST_SUITE_P(Surveys, SheetModelExport,
                         testing::Values(SheetModelCase{"Terrain", false}, SheetModelCase{"Crop", true}),
                         [](const auto& i) { return std::string(i.param.name); });

// The sheet shows the points view 1 shows, in the view's colours: a 60 mm sheet over most of
// the survey, view 1 coloured by the points' RGB, its sheet on the screen beside the picture
// saved at 600 dpi. The page's white aside, each holds the same share of colourful pixels
// (the survey's colours are colourful: its greys are few), and the points cover no less of
// the page in the picture than on the screen (their size is the sheet's, in paper
// millimetres, at the picture's resolution).
TEST(DocumentWindow, TheSheetShowsViewOnesPointsInItsColours)
{
    VX_SKIP_WITHOUT_GL();
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    SaveAsTiff answers(out.filePath("sheet"), QStringLiteral("PNG (*.png)"));
    constexpr double low = 0.1, high = 0.8, sizeMM = 60.0;
    const auto writeProject = [](const QString& file, double e) { writeBareSheetProject(file, e, sizeMM, low, high); };
    SurveyTopView run(30000, writeProject, &answers);
    ASSERT_TRUE(run.ready()) << run.problem().toStdString();
    MainWindow& w = *run.window;
    Document& document = w.windowDocument()->document();
    ASSERT_TRUE(document.isPageEnabledForView(1));
    run.renderer().getView(1)->getDisplayOptions().setCloudDisplayMode(EDM_RGB);
    const QImage screen = run.frame();
    ASSERT_FALSE(screen.isNull());
    // The sheet on the screen: from a tenth to eight tenths of the survey on both axes.
    const QRect onScreen = QRect(run.mouse->at(run.at(low, high)), run.mouse->at(run.at(high, low))).normalized().adjusted(2, 2, -2, -2);

    document.ActionRender->trigger();
    VX_ASSERT_WITHIN(180000, QFile::exists(out.filePath("sheet.png")) && !run.renderer().isHiResRenderingInProgress());
    const QImage picture(out.filePath("sheet.png"));
    ASSERT_FALSE(picture.isNull());

    const auto page = [](QRgb p) { return qRed(p) > 245 && qGreen(p) > 245 && qBlue(p) > 245; };
    const auto colourful = [](QRgb p) { return QColor(p).saturation() > 40; };
    struct Shares {
        double points = 0;   // of the sheet's pixels, those not the page's white
        double colours = 0;  // of those, the colourful ones
    };
    const auto sharesOf = [&](const QImage& image, const QRect& area) {
        const double all = double(area.width()) * area.height();
        const double points = all - SurveyTopView::count(image, area, page);
        const double colours = SurveyTopView::count(image, area, colourful);
        return Shares{points / all, points > 0 ? colours / points : 0};
    };
    const Shares view = sharesOf(screen, onScreen), sheet = sharesOf(picture, picture.rect().adjusted(4, 4, -4, -4));
    screen.copy(onScreen).save(out.filePath("view.png")); // beside sheet.png, for a look
    ASSERT_GT(view.points, 0.05) << "view 1 shows the survey on its sheet";
    EXPECT_GT(view.colours, 0.5) << "view 1 shows the points' colours";
    // The screen's points are drawn at the view's own size, which the window's settings set,
    // and a few of them blend with the page at their edges: the picture's share is near, and
    // its points are no thinner on the page.
    EXPECT_NEAR(sheet.colours, view.colours, 0.2) << "the picture's points in the view's colours";
    EXPECT_GT(sheet.points, view.points / 2) << "the picture's points are as large on the page as the view's";
}
