// The high-resolution export: tiling, the memory check before anything is made, the picture
// saved through a temporary beside its name (a failed save leaves the earlier file), the
// DXF drawing and its rows.
#include "RendererTestSupport.h"

#include "Renderer/DxfProcessor.h"
#include "Renderer/HiResExport.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QImageReader>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <cpl_error.h>
#include <gdal.h>
#include <ogr_api.h>

TEST(HiResTiles, LastColumnAndRowHoldTheRemainders)
{
    qint64 w = 0, h = 0;
    QList<HiResRenderingTile> tiles = planHiResTiles(SDoubleRect{0, 0, 2.0 * 100 + 1, 100}, 1.0, 100, w, h);
    EXPECT_EQ(w, 201);
    EXPECT_EQ(h, 100);
    ASSERT_EQ(tiles.size(), 3);
    EXPECT_EQ(tiles[2].pixelRect.m_XMin, 200);
    EXPECT_EQ(tiles[2].pixelRect.m_XMax, 201);
    EXPECT_DOUBLE_EQ(tiles[2].rect.m_XMax, 201.0);

    tiles = planHiResTiles(SDoubleRect{10, 20, 110, 120}, 1.0, 100, w, h);
    ASSERT_EQ(tiles.size(), 1);

    tiles = planHiResTiles(SDoubleRect{0, 0, 50, 250}, 0.5, 100, w, h); // 100 x 500: rows from the bottom
    ASSERT_EQ(tiles.size(), 5);
    EXPECT_EQ(tiles[0].pixelRect.m_YMin, 0);
    EXPECT_DOUBLE_EQ(tiles[1].rect.m_YMin, 50.0);

    EXPECT_TRUE(planHiResTiles(SDoubleRect{0, 0, 0, 10}, 1.0, 100, w, h).isEmpty());
}

// Reads back the rows of the back buffer as red levels: row r (counted as read) gets red r.
class RowEngine : public RecordingRenderingEngine {
public:
    void readPixels(QImage& image) override
    {
        RecordingRenderingEngine::readPixels(image);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                image.setPixel(x, y, qRgb(y, 10, 10));
    }
};

class HiResExportTest : public RendererTest {
protected:
    void SetUp() override
    {
        RendererTest::SetUp();
        engine.backBufferSize = 64;
        renderer->getView(1)->camera->setProjection(CAMERA_PROJECTION_ORTHO);
    }

    // Starts an export of a 100 x 70 pixel picture.
    void beginExport(const QString& name)
    {
        renderer->beginHiResRendering(name, 1, SDoubleRect{0, 0, 100, 70}, 1.0, 0.1, nullptr, nullptr);
    }

    // Runs an export of a 100 x 70 pixel picture to completion.
    bool exportTo(const QString& name)
    {
        QSignalSpy progress(renderer.get(), &Renderer::hiResRenderingProgressUpdate);
        beginExport(name);
        if (!renderer->isHiResRenderingInProgress())
            return false;
        QSignalSpy finished(renderer->hiResExport(), &HiResExport::finished);
        EXPECT_TRUE(finished.wait(30000));
        EXPECT_EQ(progress.last().at(0).toInt(), 100);
        return finished.first().at(0).toBool();
    }

    // Lends the test's own `model` to the renderer until the returned guard goes, also when an
    // assertion ends the test early.
    [[nodiscard]] auto lendModel(IModelLayer& model)
    {
        RendererNeighbours parts = renderer->getNeighbours();
        parts.models = &model;
        renderer->setNeighbours(parts);
        return qScopeGuard([this] {
            RendererNeighbours back = renderer->getNeighbours();
            back.models = nullptr;
            renderer->setNeighbours(back);
        });
    }
};

TEST_F(HiResExportTest, RendersEveryTileAndSavesThePicture)
{
    QTemporaryDir dir;
    QSignalSpy messages(renderer.get(), &Renderer::emitInfoMessage);
    engine.clearRecord();
    ASSERT_TRUE(exportTo(dir.filePath("view.png")));
    EXPECT_EQ(renderer->hiResExport()->tileCount(), 4); // 2 x 2 tiles of 64
    EXPECT_EQ(engine.calls.count("clearColorBuffer #ff0000"), 4);
    EXPECT_TRUE(engine.calls.contains("readPixels 36x6")); // the last tile's remainder
    EXPECT_FALSE(renderer->isHiResRenderingInProgress());
    const QImage saved(dir.filePath("view.png"));
    EXPECT_EQ(saved.size(), QSize(100, 70));
    EXPECT_EQ(messages.last().at(0).toString(), "Saving to file finished.");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"view.png"}); // no temporary left
}

TEST_F(HiResExportTest, TilesLandInTheirPlaceTopRowFirst)
{
    RowEngine rows;
    rows.backBufferSize = 64;
    renderer->setRenderingEngine(&rows);
    QTemporaryDir dir;
    ASSERT_TRUE(exportTo(dir.filePath("rows.png")));
    const QImage out(dir.filePath("rows.png"));
    ASSERT_EQ(out.size(), QSize(100, 70));
    // The upper tile row is 6 pixels high and holds the output's first rows; the lower one
    // (64 high) the rest; in each, the first row read back is the tile's top row.
    EXPECT_EQ(qRed(out.pixel(0, 0)), 0);
    EXPECT_EQ(qRed(out.pixel(99, 5)), 5);
    EXPECT_EQ(qRed(out.pixel(0, 6)), 0);
    EXPECT_EQ(qRed(out.pixel(70, 69)), 63);
    renderer->setRenderingEngine(&engine);
}

// A model that loads on a thread of its own: it records the area each view asked for and
// drew, and settles when the test says so.
class LoadingModel : public NullModelLayer {
public:
    void render(View& view, RenderingEngine&) override { drawn << view.getRange(); }
    void prepare(View& view) override { asked << view.getRange(); }
    bool isSettled(const View&) const override { return settled; }
    QString failure(const View&) const override { return failed; }
    void setArrivalCallback(std::function<void()> arrived) override { arrival = std::move(arrived); }
    void arrive()
    {
        settled = true;
        if (arrival)
            arrival();
    }

    QList<SDoubleRect> asked, drawn;
    bool settled = false;
    QString failed; // why the model could not be made, once settled
    std::function<void()> arrival;
};

// Each tile asks the model for its own area, the tile's and no more, and is drawn only once
// the model has settled: what the screen had loaded is never what a tile shows.
TEST_F(HiResExportTest, EachTileAsksForItsAreaAndWaitsForTheModel)
{
    LoadingModel model;
    const auto lent = lendModel(model);
    QTemporaryDir dir;
    engine.clearRecord();
    beginExport(dir.filePath("model.png"));
    ASSERT_TRUE(renderer->isHiResRenderingInProgress());
    QSignalSpy finished(renderer->hiResExport(), &HiResExport::finished);
    for (int turn = 0; turn < 20; ++turn) // the event loop turns: nothing has come for the tile
        QCoreApplication::processEvents();
    EXPECT_EQ(finished.size(), 0);
    EXPECT_EQ(engine.calls.count("clearColorBuffer #ff0000"), 0) << "a tile was drawn before its model came";
    ASSERT_EQ(model.asked.size(), 1);
    model.arrive();
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_TRUE(finished.first().at(0).toBool());
    // 2 x 2 tiles of 64 over 100 x 70 pixels of one unit: each asked for and drew its own area
    // (then the screen asks for its own again).
    ASSERT_GE(model.asked.size(), 4);
    ASSERT_EQ(model.drawn.size(), 4);
    const double sizes[4][2] = {{64, 64}, {36, 64}, {64, 6}, {36, 6}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(model.drawn[i].m_XMin, model.asked[i].m_XMin) << "tile " << i;
        EXPECT_EQ(model.drawn[i].m_YMax, model.asked[i].m_YMax) << "tile " << i;
        EXPECT_NEAR(model.asked[i].m_XMax - model.asked[i].m_XMin, sizes[i][0], 1e-6) << "tile " << i;
        EXPECT_NEAR(model.asked[i].m_YMax - model.asked[i].m_YMin, sizes[i][1], 1e-6) << "tile " << i;
    }
    EXPECT_NEAR(model.asked[1].m_XMin - model.asked[0].m_XMin, 64, 1e-6); // side by side, not on the camera
}

// A model that could not be made ends the wait all the same: the picture is saved without it,
// and the status line says why, once for the whole export.
TEST_F(HiResExportTest, AModelThatCouldNotBeMadeIsSaidOnceAndThePictureSaved)
{
    LoadingModel model;
    model.failed = QStringLiteral("not enough memory to triangulate the points");
    const auto lent = lendModel(model);
    QTemporaryDir dir;
    QSignalSpy messages(renderer.get(), &Renderer::emitInfoMessage);
    beginExport(dir.filePath("model.png"));
    ASSERT_TRUE(renderer->isHiResRenderingInProgress());
    QSignalSpy finished(renderer->hiResExport(), &HiResExport::finished);
    model.arrive();
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_TRUE(finished.first().at(0).toBool());
    EXPECT_EQ(model.drawn.size(), 4) << "every tile drawn";
    QStringList said;
    for (const QList<QVariant>& m : std::as_const(messages))
        if (m.at(0).toString().contains("could not be made"))
            said << m.at(0).toString();
    EXPECT_EQ(said, QStringList{QStringLiteral("A part of the document image was drawn without the model, which could "
                                               "not be made: not enough memory to triangulate the points")});
}

// A model that never settles (its worker died) costs the export one wait, not one per tile:
// the later tiles are drawn without waiting for it, and the status line says so once.
TEST_F(HiResExportTest, AModelThatNeverSettlesIsWaitedForOnceInTheWholeExport)
{
    LoadingModel model;
    const auto lent = lendModel(model);
    QTemporaryDir dir;
    QSignalSpy messages(renderer.get(), &Renderer::emitInfoMessage);
    beginExport(dir.filePath("model.png"));
    ASSERT_TRUE(renderer->isHiResRenderingInProgress());
    renderer->hiResExport()->setLayersWait(100);
    QSignalSpy finished(renderer->hiResExport(), &HiResExport::finished);
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_TRUE(finished.first().at(0).toBool());
    EXPECT_EQ(model.drawn.size(), 4) << "every tile drawn";
    int said = 0;
    for (const QList<QVariant>& m : std::as_const(messages))
        said += m.at(0).toString().contains("before all of its layers had loaded") ? 1 : 0;
    EXPECT_EQ(said, 1);
}

TEST_F(HiResExportTest, TooLargeAPictureIsRefusedBeforeAnythingIsMade)
{
    renderer->setHiResMemoryProbe([] { return quint64(1024) * 1024; }); // 1 MB free
    QSignalSpy messages(renderer.get(), &Renderer::emitInfoMessage);
    renderer->beginHiResRendering("/nonexistent/x.png", 1, SDoubleRect{0, 0, 1e6, 1e6}, 1.0, 0.1, nullptr,
                                  nullptr);
    EXPECT_FALSE(renderer->isHiResRenderingInProgress());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().at(0).toString().contains("1000000 x 1000000"));
}

// A sheet without a size is told so; a sheet taken off its view during the export writes
// nothing (its remaining tiles would hold only the tiles' clearing colour) and says why.
TEST_F(HiResExportTest, ASheetWithoutSizeOrTakenAwayWritesNothingAndSaysWhy)
{
    QSignalSpy messages(renderer.get(), &Renderer::emitInfoMessage);
    renderer->beginHiResRendering("/nonexistent/x.png", 1, SDoubleRect{0, 0, 0, 70}, 1.0, 0.1, nullptr, nullptr);
    EXPECT_FALSE(renderer->isHiResRenderingInProgress());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().at(0).toString().contains("no size")) << messages.first().at(0).toString().toStdString();

    QTemporaryDir dir;
    const QString name = dir.filePath("sheet.png");
    fakeParts.pageView = 1;
    QObject::connect(renderer.get(), &Renderer::hiResRenderingProgressUpdate, renderer.get(), [this](int) {
        fakeParts.pageView = 0; // "Remove" on the Document node while the first tile renders
    });
    QSignalSpy progress(renderer.get(), &Renderer::hiResRenderingProgressUpdate);
    renderer->beginHiResRendering(name, 1, SDoubleRect{0, 0, 100, 70}, 1.0, 0.1, nullptr, nullptr);
    ASSERT_TRUE(renderer->isHiResRenderingInProgress());
    QSignalSpy finished(renderer->hiResExport(), &HiResExport::finished);
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_FALSE(finished.first().at(0).toBool());
    EXPECT_FALSE(renderer->isHiResRenderingInProgress());
    EXPECT_EQ(progress.last().at(0).toInt(), 100) << "the progress pop-up closes";
    EXPECT_FALSE(QFile::exists(name));
    EXPECT_TRUE(messages.last().at(0).toString().contains("not saved")) << messages.last().at(0).toString().toStdString();
    EXPECT_TRUE(engine.calls.filter("readPixels").isEmpty()) << "no tile was read";
}

TEST_F(HiResExportTest, FailedSaveNamesTheFileAndLeavesTheEarlierOne)
{
    QTemporaryDir dir;
    // No encoder knows the suffix: the picture fails after its temporary was opened.
    const QString target = dir.filePath("kept.nosuchformat");
    {
        QFile earlier(target);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier picture");
    }
    QSignalSpy messages(renderer.get(), &Renderer::emitInfoMessage);
    EXPECT_FALSE(exportTo(target));
    const QString last = messages.last().at(0).toString();
    EXPECT_TRUE(last.startsWith("Saving to file error.")) << last.toStdString();
    EXPECT_TRUE(last.contains(target));
    QFile earlier(target);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), "earlier picture");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"kept.nosuchformat"});
    EXPECT_FALSE(renderer->isHiResRenderingInProgress());
}

TEST_F(HiResExportTest, DxfNameSavesThePictureBesideItAndWritesTheDrawing)
{
    QTemporaryDir dir;
    appstate.applicationDirPath = dir.path(); // no template there: the fixed sections alone
    QSignalSpy messages(renderer.get(), &Renderer::emitInfoMessage);
    ASSERT_TRUE(exportTo(dir.filePath("plan.DxF")));
    EXPECT_EQ(QImage(dir.filePath("plan.DxF.PNG")).size(), QSize(100, 70));
    QFile drawing(dir.filePath("plan.DxF"));
    ASSERT_TRUE(drawing.open(QIODevice::ReadOnly));
    const QByteArray text = drawing.readAll();
    EXPECT_TRUE(text.startsWith("  0\nSECTION\n"));
    EXPECT_TRUE(text.contains("  1\n.\\plan.DxF.PNG\n"));
    EXPECT_EQ(messages.last().at(0).toString(), "DXF saved");
}

TEST(DxfProcessor, RowsOfA1920By1080Picture)
{
    const QByteArray text = DxfProcessor::drawingText(
        "scale #scale# #scaleScale# size #width#x#heigth# edge #width-pol# #heigth-pol# ref #imgName#\n",
        "/some/dir/shot.png", 1920, 1080, 0.5);
    const QList<QByteArray> lines = text.split('\n');
    // The header section's seven rows, then the template's one line, then the rest.
    auto line = [&](int n) { return n <= 7 ? 2 * (n - 1) : 1 + 2 * (n - 1); };
    auto row = [&](int n) { return lines[line(n) + 1]; };
    auto code = [&](int n) { return lines[line(n)]; };
    EXPECT_EQ(row(2), "HEADER");
    EXPECT_EQ(lines[14], "scale 0.25 0.0025 size 1920x1080 edge 1919.5 1079.5 ref .\\shot.png");
    EXPECT_EQ(code(10), " 0"); // the one two-character group code
    EXPECT_EQ(code(15), "160");
    const QList<QPair<int, QByteArray>> rows = {
        {10, "IMAGE"}, {15, "               140"}, {23, "5"}, {27, "5"}, {29, "1920"}, {30, "1080"},
        {43, "1919.5"}, {44, "1079.5"}, {63, ".\\shot.png"}, {64, "1920"}, {66, "5"}, {67, "5"}, {71, "EOF"},
    };
    for (const auto& [n, value] : rows)
        EXPECT_EQ(row(n), value) << "row " << n;
    EXPECT_EQ(row(16).size(), 254);
}

// The template shipped with the program completes the drawing: every handle the image and
// its definition refer to is defined, and GDAL/OGR's DXF driver reads the drawing back.
TEST(DxfProcessor, TheShippedTemplateDefinesEverythingTheImageRefersTo)
{
    const QString shipped = QCoreApplication::applicationDirPath() + "/ref.img";
    QFile templ(shipped);
    ASSERT_TRUE(templ.open(QIODevice::ReadOnly)) << "the build copies the template beside the program";
    const QByteArray text = DxfProcessor::drawingText(templ.readAll(), "/d/view.dxf.PNG", 640, 480, 0.1);

    QSet<QByteArray> defined, referred;
    const QList<QByteArray> lines = text.split('\n');
    for (int i = 0; i + 1 < lines.size(); i += 2) {
        const int code = lines[i].trimmed().toInt();
        if (code == 5)
            defined << lines[i + 1];
        else if ((code == 330 || code == 340 || code == 350 || code == 360) && lines[i + 1] != "0")
            referred << lines[i + 1];
    }
    for (const QByteArray& handle : referred)
        EXPECT_TRUE(defined.contains(handle)) << "handle " << handle.constData() << " is referred to, never defined";
    EXPECT_TRUE(defined.contains("1F"));
    EXPECT_TRUE(defined.contains("269"));
    EXPECT_FALSE(text.contains("#objects#"));

    QTemporaryDir dir;
    const QString path = dir.filePath("view.dxf");
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(text);
    out.close();
    GDALAllRegister();
    CPLErrorReset();
    GDALDatasetH dataset = GDALOpenEx(QFile::encodeName(path).constData(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
    ASSERT_NE(dataset, nullptr) << CPLGetLastErrorMsg();
    EXPECT_STREQ(GDALGetDriverShortName(GDALGetDatasetDriver(dataset)), "DXF");
    EXPECT_GE(GDALDatasetGetLayerCount(dataset), 1);
    OGRLayerH layer = GDALDatasetGetLayer(dataset, 0);
    ASSERT_NE(layer, nullptr);
    OGR_L_ResetReading(layer);
    while (OGRFeatureH feature = OGR_L_GetNextFeature(layer))
        OGR_F_Destroy(feature);
    EXPECT_NE(CPLGetLastErrorType(), CE_Failure) << CPLGetLastErrorMsg();
    GDALClose(dataset);
}

TEST(DxfProcessor, WritingTwiceGivesTheSameDrawing)
{
    QTemporaryDir dir;
    QFile templ(dir.filePath("ref.img"));
    ASSERT_TRUE(templ.open(QIODevice::WriteOnly));
    templ.write("999\nno placeholders\n");
    templ.close();
    DxfProcessor dxf;
    const QString path = dir.filePath("a.dxf");
    ASSERT_TRUE(dxf.SafeImageToDXF(dir.path(), path, dir.filePath("a.dxf.PNG"), 10, 20, 1.0));
    QFile first(path);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    const QByteArray once = first.readAll();
    first.close();
    ASSERT_TRUE(dxf.SafeImageToDXF(dir.path(), path, dir.filePath("a.dxf.PNG"), 10, 20, 1.0));
    QFile second(path);
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(second.readAll(), once);
    EXPECT_TRUE(once.startsWith("  0\nSECTION\n  2\nHEADER\n"));
    EXPECT_TRUE(once.contains("  0\nENDSEC\n999\nno placeholders\n  0\nSECTION\n  2\nENTITIES\n"));

    QSignalSpy errors(&dxf, &DxfProcessor::emitErrorMessage);
    EXPECT_FALSE(dxf.SafeImageToDXF(dir.path(), dir.filePath("missing/dir/b.dxf"), "b.png", 1, 1, 1.0));
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors.first().at(0).toString().contains("b.dxf"));
}
