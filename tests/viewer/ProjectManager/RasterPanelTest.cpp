// Rasters and WMS sources in the project panel: which paths are rasters, adding several
// with a failing one (each answer of the box), a raster already listed, the one warning
// about rasters without overviews (which holds nothing when a raster's sidecar is a pipe or
// names one), the preview of a raster's facts and of why it or its system is not read, unique
// WMS names, and the raster and WMS inspectors.
#include "PanelFixture.h"

#include "ProjectManager/PropertyInspectors/ViewsInspector.h"
#include "ProjectManager/RasterFileDialog.h"
#include "ProjectManager/Tree/velkorSrcList.h"

#include "Common/GdalInput.h"
#include "Common/GdalOpenScope.h"

#include "support/EmbeddedCrsFiles.h"
#include "support/HostileFiles.h"
#include "support/NamedDatasets.h"
#include "support/OpenedFiles.h"
#include "support/RasterForms.h"
#include "support/WmsSourceFixture.h"

#include <gdal.h>

#include <QRegularExpression>
#include <QSignalSpy>

#include <algorithm>
#include <chrono>

namespace {

// A small north-up GeoTIFF, with overviews when asked and with a projection when given.
void writeGeoTiff(const QString& path, bool overviews, const char* wkt = nullptr)
{
    GDALAllRegister();
    GDALDatasetH ds = GDALCreate(GDALGetDriverByName("GTiff"), path.toUtf8().constData(), 64, 32, 1, GDT_Byte, nullptr);
    ASSERT_TRUE(ds);
    double t[6] = {500000, 1, 0, 6000000, 0, -1};
    GDALSetGeoTransform(ds, t);
    if (wkt)
        GDALSetProjection(ds, wkt);
    std::vector<unsigned char> pixels(64 * 32, 7);
    ASSERT_EQ(GDALRasterIO(GDALGetRasterBand(ds, 1), GF_Write, 0, 0, 64, 32, pixels.data(), 64, 32, GDT_Byte, 0, 0),
              CE_None);
    if (overviews) {
        int levels[] = {2};
        ASSERT_EQ(GDALBuildOverviews(ds, "NEAREST", 1, levels, 0, nullptr, nullptr, nullptr), CE_None);
    }
    GDALClose(ds);
}

class RasterPanelTest : public PanelFixture {
protected:
    velkorEntries* rasters() { return model().ImgEntries; }
    QStringList listed()
    {
        QStringList paths;
        for (int i = 0; i < rasters()->childCount(); ++i)
            paths << QFileInfo(pathOf(rasters()->child(i))).fileName();
        return paths;
    }
    QString unreadable(const QString& name)
    {
        const QString path = makeFile(name);
        files.imageErrors.insert(path, "File " + path + "\nis not georeferenced.\n");
        return path;
    }
};

TEST(RasterFiles, TheLastSuffixInAnyCaseDecides)
{
    struct Case {
        const char* path;
        bool raster;
    };
    const Case cases[] = {{"/d/a.tif", true},       {"/d/A.TIF", true},         {"/d/a.Tiff", true},
                          {"/d/a.jpg", true},       {"/d/a.jpeg", true},        {"/d/a.jp2", true},
                          {"/d/a.j2k", true},       {"/d/a.ecw", true},         {"/d/x.tif.bak", false},
                          {"/d/a.tif.aux.xml", false}, {"/d/a.tif/b.las", false}, {"/d/tif", false}};
    for (const Case& c : cases)
        EXPECT_EQ(ProjectManagerWidget::canRasterOpen(c.path), c.raster) << c.path;
}

TEST_F(RasterPanelTest, AnUnreadableSecondOfFiveFilesAsksAndLeavesTheTree)
{
    struct Case {
        const char* name;
        QList<IProjectPanelDialogs::ReadErrorAnswer> answers;
        QStringList kept;
        int boxes;
    };
    using A = IProjectPanelDialogs::ReadErrorAnswer;
    const Case cases[] = {
        // Yes goes on and asks again at the next failure.
        {"Yes", {A::Yes, A::Yes}, {"a.tif", "c.tif", "e.tif"}, 2},
        // Yes to All goes on without further boxes.
        {"YesToAll", {A::YesToAll}, {"a.tif", "c.tif", "e.tif"}, 1},
        // No adds nothing more.
        {"No", {A::No}, {"a.tif"}, 1},
    };
    for (const Case& c : cases) {
        panel->clearTree();
        dialogs.readErrors.clear();
        dialogs.readErrorAnswers = c.answers;
        dialogs.filesToOpen = {makeFile("a.tif"), unreadable("b.tif"), makeFile("c.tif"), unreadable("d.tif"),
                               makeFile("e.tif")};
        panel->addIMG();
        EXPECT_EQ(listed(), c.kept) << c.name;
        ASSERT_EQ(dialogs.readErrors.size(), c.boxes) << c.name;
        EXPECT_EQ(dialogs.readErrors.first(),
                  "Error reading raster data file.\nFile " + scratch.filePath("b.tif") + "\nis not georeferenced.\n|more")
            << c.name;
        for (int i = 0; i < rasters()->childCount(); ++i)
            EXPECT_TRUE(rasters()->child(i)->ready()) << c.name;
    }
}

TEST_F(RasterPanelTest, ARasterComesReadyShownAndFitsAnEmptyProjectOnce)
{
    const QString a = makeFile("a.tif");
    panel->addIMGfile(a, true);
    ASSERT_EQ(rasters()->childCount(), 1);
    EXPECT_EQ(rasters()->child(0)->data(velkorEntry::nameCol).toString(), a);
    EXPECT_TRUE(appstate.IMGfiles.isVisible(a));
    EXPECT_EQ(shell.calls.count("fitAll"), 1);

    // Listed already: a status error, nothing added.
    panel->addIMGfile(a, true);
    EXPECT_EQ(rasters()->childCount(), 1);
    EXPECT_TRUE(notifier.hasStatus(a + " already on list", mlError));

    // The second raster fits nothing; a failing one asked for by name without a box keeps its
    // row, not ready, saying why: the project keeps it.
    panel->addIMGfile(makeFile("b.tif"), true);
    const QString c = unreadable("c.tif");
    panel->addIMGfile(c, false);
    EXPECT_EQ(listed(), (QStringList{"a.tif", "b.tif", "c.tif"}));
    EXPECT_FALSE(rasters()->child(2)->ready());
    EXPECT_EQ(rasters()->child(2)->trouble().words, "not read");
    EXPECT_TRUE(rasters()->child(2)->trouble().reason.startsWith(c + " could not be read: it stays in the project"));
    EXPECT_EQ(appstate.project.keysNotRead(ProjectRowKind::Raster), QStringList{c});
    EXPECT_TRUE(dialogs.readErrors.isEmpty());
    EXPECT_EQ(shell.calls.count("fitAll"), 1);
    // A path that is no raster, a project's virtual raster above all, is refused by name and
    // reason: in the status bar, and in a box when boxes are asked for. Its row stays, shown as
    // refused, so that the project keeps it; asked for again, it is not listed twice.
    QStringList notRead{c};
    for (const char* name : {"ortho.vrt", "c.doc"}) {
        const QString path = makeFile(name);
        const QString why = GdalInput::refusal(path, GdalInput::Kind::Raster);
        EXPECT_TRUE(why.startsWith(path + ": ")) << why.toStdString();
        notifier.messages.clear();
        const int rows = rasters()->childCount() + 1;
        panel->addIMGfile(path, true);
        ASSERT_EQ(rasters()->childCount(), rows) << name;
        auto* row = rasters()->child(rows - 1);
        EXPECT_FALSE(row->ready()) << name;
        EXPECT_EQ(row->trouble().words, "refused") << name;
        EXPECT_TRUE(row->trouble().reason.contains(why)) << row->trouble().reason.toStdString();
        EXPECT_TRUE(notifier.hasStatus(why, mlError)) << name;
        EXPECT_EQ(notifier.messageTexts(), QStringList{QString::fromLatin1(APP_NAME) + "|Error reading raster data file.\n" + why})
            << name;
        panel->addIMGfile(path, false);
        EXPECT_EQ(notifier.messages.size(), 1) << name;
        EXPECT_EQ(rasters()->childCount(), rows) << name;
        notRead << path;
        EXPECT_EQ(appstate.project.keysNotRead(ProjectRowKind::Raster), notRead) << name;
    }
    EXPECT_TRUE(GdalInput::refusal(scratch.filePath("ortho.vrt"), GdalInput::Kind::Raster)
                    .endsWith("a GDAL virtual dataset is not opened: it reads the files and addresses it names"));

    // A project's first raster does not fit the views.
    panel->clearTree();
    const QString fromProject = makeFile("p.tif");
    panel->setAsProjectFile(fromProject);
    panel->addIMGfile(fromProject, true);
    EXPECT_EQ(shell.calls.count("fitAll"), 1);
    // One it refused keeps no camera: mended and opened alone, it frames the views.
    panel->clearTree();
    const QString later = unreadable("later.tif");
    panel->setAsProjectFile(later);
    panel->addIMGfile(later, false);
    ASSERT_EQ(rasters()->childCount(), 1);
    EXPECT_FALSE(rasters()->child(0)->ready());
    files.imageErrors.remove(later);
    panel->addIMGfile(later, false);
    ASSERT_EQ(rasters()->childCount(), 1) << "read in place of the row kept";
    EXPECT_TRUE(rasters()->child(0)->ready());
    EXPECT_TRUE(appstate.project.keysNotRead(ProjectRowKind::Raster).isEmpty());
    EXPECT_EQ(shell.calls.count("fitAll"), 2);
    shell.calls.clear();

    // Through the file dialog the first raster of an empty project fits the views too, once.
    panel->clearTree();
    dialogs.filesToOpen = {makeFile("d.tif"), makeFile("e.tif")};
    panel->addIMG();
    EXPECT_EQ(listed(), (QStringList{"d.tif", "e.tif"}));
    EXPECT_EQ(shell.calls.count("fitAll"), 1);
}

TEST_F(RasterPanelTest, OneWarningNamesEveryChosenRasterWithoutOverviews)
{
    writeGeoTiff(scratch.filePath("plain1.tif"), false);
    writeGeoTiff(scratch.filePath("plain2.tif"), false);
    writeGeoTiff(scratch.filePath("pyramid.tif"), true);
    dialogs.filesToOpen = {scratch.filePath("plain1.tif"), scratch.filePath("pyramid.tif"),
                           scratch.filePath("plain2.tif")};
    panel->addIMG();
    const QStringList boxes = notifier.messageTexts();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(notifier.messages.first().kind, MessageKind::Plain) << "a box without an icon";
    EXPECT_EQ(boxes.first(), "|The file plain1.tif plain2.tif  does not contain an overview which may cause "
                             "inefficient work of the program. Raster ought to contain an overview in order to "
                             "project efficiently.");
    EXPECT_EQ(rasters()->childCount(), 3); // the rasters are still added
}

// The look at the chosen rasters' overviews runs on the GUI thread: a raster whose ".aux.xml"
// is a pipe, or names a pipe as its overviews, is looked at without waiting for a writer, is
// named as one without overviews and added; the pipes stay pipes.
TEST_F(RasterPanelTest, ChosenRastersWhoseSidecarsArePipesHoldNothing)
{
    const QString pipedAux = scratch.filePath(QString::fromUtf8("żuraw aux.tif"));
    const QString namedPipe = scratch.filePath(QString::fromUtf8("żuraw ovr.tif"));
    const QString pipes[] = {pipedAux + ".aux.xml", scratch.filePath("overviews")};
    writeGeoTiff(pipedAux, false);
    writeGeoTiff(namedPipe, false);
    for (const QString& pipe : pipes)
        ASSERT_TRUE(vxtest::makeHostile(vxtest::Hostile::Pipe, pipe));
    QFile aux(namedPipe + ".aux.xml");
    ASSERT_TRUE(aux.open(QIODevice::WriteOnly));
    aux.write(QStringLiteral("<PAMDataset><Metadata domain=\"OVERVIEWS\"><MDI key=\"OVERVIEW_FILE\">%1</MDI>"
                             "</Metadata></PAMDataset>")
                  .arg(pipes[1])
                  .toUtf8());
    aux.close();
    dialogs.filesToOpen = {pipedAux, namedPipe};
    {
        const vxtest::PipeWatchdog watchdog({pipes[0], pipes[1]});
        panel->addIMG();
        EXPECT_FALSE(watchdog.fired()) << "the GUI thread waited in the open of a pipe";
    }
    const QStringList boxes = notifier.messageTexts();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.first().startsWith(QString::fromUtf8("|The file żuraw aux.tif żuraw ovr.tif  does not")))
        << boxes.first().toStdString();
    EXPECT_EQ(rasters()->childCount(), 2);
    for (const QString& pipe : pipes) {
        QString what;
        EXPECT_TRUE(vxtest::keptAsMade(vxtest::Hostile::Pipe, pipe, &what)) << what.toStdString();
    }
}

TEST_F(RasterPanelTest, PreviewShowsTheFactsEscaped)
{
    const char* wkt = R"(PROJCS["ETRS89 / Poland CS92",GEOGCS["ETRS89",DATUM["European_Terrestrial_Reference_System_1989",SPHEROID["GRS 1980",6378137,298.257222101]],PRIMEM["Greenwich",0],UNIT["degree",0.0174532925199433]],PROJECTION["Transverse_Mercator"],PARAMETER["latitude_of_origin",0],PARAMETER["central_meridian",19],PARAMETER["scale_factor",0.9993],PARAMETER["false_easting",500000],PARAMETER["false_northing",-5300000],UNIT["metre",1],AUTHORITY["EPSG","2180"]])";
    const QString path = scratch.filePath("a<b>.tif");
    writeGeoTiff(path, true, wkt);
    const QStringList before = QDir(scratch.path()).entryList(QDir::Files);
    const QString text = IMGFilePreviewOperator().print(path);
    EXPECT_TRUE(text.startsWith("File Name:\ta&lt;b&gt;.tif<br/>")) << text.toStdString();
    EXPECT_TRUE(text.contains("Driver: GTiff-GeoTIFF<br/>")) << text.toStdString();
    EXPECT_TRUE(text.contains("<b>Width x Height [pixels] 64x32</b><br/>"));
    EXPECT_TRUE(text.contains("<b>Bits per pixel-Eight bit unsigned integer </b><br/>"));
    EXPECT_TRUE(text.contains("Origin = 500 000.00 6 000 000.00<br/>")) << text.toStdString();
    EXPECT_TRUE(text.contains("Pixel Size = 1  -1 <br/>")) << text.toStdString();
    EXPECT_TRUE(text.contains("Min=7,Max=7<br/>"));
    EXPECT_TRUE(text.contains("Band has 1 overviews.<br/>"));
    // GDAL names the system as its tables do today: the names stand without brackets or
    // quotes, the unit is the last one of the text.
    const QRegularExpression named(R"(<b>Georegistration</b><br/> \t<br/>Cordinate system:\t[^"\[<]+ / [^"\[<]+<br/>)"
                                   R"(Geographic Citation:\t[^"\[<]+<br/>Unit:\tmetre<br/>)");
    EXPECT_TRUE(named.match(text).hasMatch()) << text.toStdString();
    EXPECT_EQ(QDir(scratch.path()).entryList(QDir::Files), before); // nothing written beside it

    EXPECT_EQ(IMGFilePreviewOperator().print(scratch.filePath("a.las")), QString());
}

// The preview names why a raster did not open, in place of a bare "null": a file of no format
// read, a GeoTIFF whose citation names a pipe for its grids (which stays a pipe). A GeoTIFF
// whose citation no system is built from shows its facts and why its system is not read, and
// GDAL is not asked for it.
TEST_F(RasterPanelTest, PreviewNamesWhyARasterOrItsSystemIsNotRead)
{
    const QString broken = makeFile("broken.tif");
    QString text = IMGFilePreviewOperator().print(broken);
    EXPECT_TRUE(text.startsWith("File Name:\tbroken.tif<br/>")) << text.toStdString();
    EXPECT_TRUE(text.contains((broken + ": not a file of the GTiff format").toHtmlEscaped())) << text.toStdString();

    const QString fifo = scratch.filePath("grids.fifo");
    ASSERT_TRUE(vxtest::makeHostile(vxtest::Hostile::Pipe, fifo));
    const QString named = scratch.filePath("named.tif");
    ASSERT_TRUE(vxtest::writeEsriCitedGeoTiff(named, vxtest::gridsDefinition(fifo)));
    {
        const vxtest::PipeWatchdog watchdog({fifo});
        text = IMGFilePreviewOperator().print(named);
        EXPECT_FALSE(watchdog.fired());
    }
    EXPECT_TRUE(text.contains((named + ": not opened: " + named + ": its coordinate system names \"" + fifo).toHtmlEscaped()))
        << text.toStdString();
    QString what;
    EXPECT_TRUE(vxtest::keptAsMade(vxtest::Hostile::Pipe, fifo, &what)) << what.toStdString();

    const QString cut = scratch.filePath("cut.tif");
    ASSERT_TRUE(vxtest::writeEsriCitedGeoTiff(cut, "PROJCS[\"x\",GEOGCS["));
    text = IMGFilePreviewOperator().print(cut);
    EXPECT_TRUE(text.contains("<b>Width x Height [pixels] 64x64</b><br/>")) << text.toStdString();
    EXPECT_TRUE(text.contains((cut + ": opened without its coordinate system: " + cut
                               + ": its coordinate system \"ESRI PE String = PROJCS[\"x\",GEOGCS[\" is not read")
                                  .toHtmlEscaped()))
        << text.toStdString();
    EXPECT_FALSE(text.contains("Georegistration"));
}

// File > Open raster's preview of a raster whose own files name a dataset where GDAL takes one
// as its overviews (a GeoTIFF's metadata tag, its ".ovr"'s tag, a JPEG 2000 file's GDAL box,
// an ".aux.xml"): an address for the in-memory driver (the preview took the window down), a
// raster elsewhere, a pipe, a raster beside, a subdataset and a VRT document. The preview shows
// the raster's own facts (its minimum and maximum from its own red band) and nothing named is
// opened.
TEST_F(RasterPanelTest, PreviewOfARasterNamingADatasetOpensNothing)
{
    ASSERT_TRUE(vxtest::writeNamedFiles(scratch.path(), 64));
    vxtest::OpenedFiles elsewhere(QFile::encodeName(scratch.filePath("elsewhere")).toStdString());
    ASSERT_TRUE(elsewhere.watching());
    for (const vxtest::NamePlace place : {vxtest::NamePlace::GeoTiffTag, vxtest::NamePlace::OverviewFileTag,
                                          vxtest::NamePlace::Jpeg2000Box, vxtest::NamePlace::Sidecar}) {
        for (const vxtest::DatasetName& name : vxtest::datasetNames()) {
            const QString stem = QStringLiteral("%1-%2").arg(vxtest::placeName(place), name.name);
            SCOPED_TRACE(stem.toStdString());
            const QString raster =
                vxtest::writeNamingRaster(scratch.path(), stem, place, name.value(scratch.path(), 64), 256, 500000.0);
            ASSERT_FALSE(raster.isEmpty());
            vxtest::OpenedFiles beside(QFile::encodeName(scratch.path()).toStdString());
            const QString text = IMGFilePreviewOperator().print(raster);
            EXPECT_TRUE(text.contains("<b>Width x Height [pixels] 256x256</b><br/>")) << text.toStdString();
            EXPECT_TRUE(text.contains("Min=220,Max=220<br/>")) << text.toStdString();
            EXPECT_EQ(elsewhere.names(), std::vector<std::string>{});
            const std::vector<std::string> opened = beside.names();
            EXPECT_EQ(std::count(opened.begin(), opened.end(), std::string("beside.tif")), 0);
        }
    }
}

TEST_F(RasterPanelTest, WmsSourcesGetUniqueNamesAndKeepTheOthersVisibility)
{
    wmssourcedef def;
    def.name = "Ortho";
    panel->addWMS(def);
    def.name = "Ortho";
    panel->addWMS(def);
    EXPECT_EQ(def.name, "Ortho_1");
    appstate.WMSsources.setHidden("Ortho");
    const bool firstShown = model().WmsEntries->child(0)->data(node::visCol).toBool();
    def.name = "Ortho";
    panel->addWMS(def);
    EXPECT_EQ(def.name, "Ortho_2"); // the caller's definition is renamed
    EXPECT_EQ(appstate.WMSsources.GetNameAt(2), "Ortho_2");
    EXPECT_EQ(model().WmsEntries->child(0)->data(node::visCol).toBool(), firstShown);
    // No clouds and no rasters: the views zoom to the sources.
    EXPECT_EQ(shell.calls.count("zoomToBox"), 3);
    panel->clearTree();
}

// A WMS source is a row of the project: changed in its dialog, it holds work no file keeps,
// and its removal asks the project's question naming it (No keeps it); once a save keeps it,
// it goes unasked, and its row with it.
TEST_F(RasterPanelTest, AWmsSourceChangedInItsDialogAsksBeforeItGoes)
{
    wmssourcedef listed = wmsSourceAt("ortho", "http://127.0.0.1:9/wms");
    panel->addWMS(listed); // as a project lists it
    EXPECT_EQ(appstate.project.row(ProjectRowKind::WmsSource, "ortho")->state, ProjectRowState::Read);
    dialogs.wmsSource = wmsSourceAt("ortho 2019", "http://127.0.0.1:9/wms?year=2019");
    select({model().WmsEntries->child(0)});
    panel->editWMS();
    // The row is the list's entry, whose name the edit leaves as it was.
    EXPECT_EQ(appstate.project.keys(ProjectRowKind::WmsSource), QStringList{"ortho"});
    EXPECT_EQ(appstate.project.row(ProjectRowKind::WmsSource, "ortho")->state, ProjectRowState::Edited);

    shell.mayDiscard = false;
    shell.calls.clear();
    select({model().WmsEntries->child(0)});
    panel->removeSelectedItems();
    EXPECT_EQ(shell.calls.count(QString("mayDiscard %1 ortho").arg(int(DiscardingAction::RemoveWmsSource))), 1)
        << shell.calls.join('\n').toStdString();
    ASSERT_EQ(model().WmsEntries->childCount(), 1) << "No keeps it";

    appstate.project.workKept(); // a save
    shell.calls.clear();
    select({model().WmsEntries->child(0)});
    panel->removeSelectedItems();
    EXPECT_FALSE(shell.calls.join('\n').contains("mayDiscard")) << shell.calls.join('\n').toStdString();
    EXPECT_EQ(model().WmsEntries->childCount(), 0);
    EXPECT_TRUE(appstate.project.keys(ProjectRowKind::WmsSource).isEmpty());
}

TEST_F(RasterPanelTest, RasterInspectorShowsAndSetsEachViewsDisplay)
{
    shell.rasterShown = {true, false, true};
    select({rasters()});
    panel->propertiesRaster(true);
    RasterInspector& inspector = panel->rasterInspector();
    EXPECT_EQ(inspector.getViewsStates(),
              (QMap<int, IMGViewState>{{1, IVS_ON}, {2, IVS_OFF}, {3, IVS_ON}, {4, IVS_ON}}));
    EXPECT_EQ(shell.calls.filter("rasterVisible").size(), 0) << "filling changes no view";

    // "View 2" on, "View 1" off: views 1 to 3 only are set.
    QMap<int, IMGViewState> states = inspector.getViewsStates();
    states[1] = IVS_OFF;
    states[2] = IVS_ON;
    inspector.setViewsStates(states);
    panel->changeIMGVisibility();
    EXPECT_EQ(shell.rasterShown, (QList<bool>{false, true, true}));
    EXPECT_EQ(shell.calls.filter("rasterVisible").size(), 3);

    // With one view, the states of the others change nothing.
    shell.rasterShown = {true};
    shell.calls.clear();
    states[1] = IVS_ON;
    states[2] = IVS_OFF;
    inspector.setViewsStates(states);
    panel->changeIMGVisibility();
    EXPECT_EQ(shell.calls, QStringList{"rasterVisible 1 1"});
}

TEST_F(RasterPanelTest, WmsInspectorShowsTheSourceAndWritesOnlyEdits)
{
    wmssourcedef def;
    def.name = "Ortho";
    panel->addWMS(def);
    appstate.WMSsources.at(0)->setShowWMSinView({{1, true}, {3, true}});
    select({model().WmsEntries->child(0)});
    WMSInspector& inspector = panel->wmsInspector();
    QSignalSpy edited(&inspector, &ViewsInspector::viewsEdited);
    panel->propertiesWMS(true);
    EXPECT_EQ(inspector.getWMSName(), "Ortho");
    EXPECT_EQ(inspector.getViewsStates(),
              (QMap<int, WMSViewState>{{1, WVS_ON}, {2, WVS_OFF}, {3, WVS_ON}, {4, WVS_OFF}}));
    EXPECT_EQ(edited.size(), 0);
    // Filling left the source's map as it was (no entry for views 2 and 4).
    EXPECT_EQ(appstate.WMSsources.at(0)->getShowWMSinView(), (QMap<int, bool>{{1, true}, {3, true}}));

    QMap<int, WMSViewState> states = inspector.getViewsStates();
    states[2] = WVS_ON;
    inspector.setViewsStates(states);
    panel->changeWMSVisibility();
    EXPECT_EQ(appstate.WMSsources.at(0)->getShowWMSinView(),
              (QMap<int, bool>{{1, true}, {2, true}, {3, true}, {4, false}}));
    panel->clearTree();
}

// File > Open raster's preview of every form a surveyor has: its first band's minimum and
// maximum, computed from its overviews or from what GDAL makes for itself to read a JPEG
// reduced, are those GDAL computes of it with the raster's files open to it on the computing
// thread. A raster whose ERDAS ".aux" names its spill file in another folder shows its own
// values, and nothing there is opened.
TEST_F(RasterPanelTest, PreviewOfEveryRasterFormShowsItsOwnValues)
{
    if (!vxtest::haveGdalPrograms())
        GTEST_SKIP() << "GDAL's programs are not at hand to make the forms";
    GdalInput::registerDrivers();
    for (const vxtest::RasterForm& form : vxtest::rasterForms()) {
        SCOPED_TRACE(form.name);
        const QString folder = scratch.filePath(QString::fromUtf8(form.name));
        QDir().mkpath(folder);
        const QString picture = folder + "/picture.tif", path = folder + "/form.tif", twin = folder + "/twin.tif";
        ASSERT_TRUE(vxtest::writeQuadrants(picture, 512, form.paletted));
        const QString made = vxtest::makeForm(form, picture, path, twin);
        if (made.contains("WEBP", Qt::CaseInsensitive))
            continue;
        ASSERT_TRUE(made.isEmpty()) << made.toStdString();
        double minMax[2] = {-1, -1};
        {
            const GdalOpenScope own(path, GdalOpenScope::Kind::Raster);
            GDALDatasetH ds = GDALOpen(path.toUtf8().constData(), GA_ReadOnly);
            ASSERT_TRUE(ds);
            ASSERT_EQ(GDALComputeRasterMinMax(GDALGetRasterBand(ds, 1), TRUE, minMax), CE_None);
            GDALClose(ds);
        }
        QCoreApplication::processEvents(); // each preview is an action of the user's of its own
        const QString text = IMGFilePreviewOperator().print(path);
        EXPECT_TRUE(text.contains(QStringLiteral("Min=%1,Max=%2<br/>").arg(minMax[0]).arg(minMax[1])))
            << text.toStdString();
    }

    QString error;
    const QString raster = vxtest::writeSpillNamedElsewhere(scratch.filePath("A"), 500000, 5400000, 500, &error);
    ASSERT_FALSE(raster.isEmpty()) << error.toStdString();
    vxtest::OpenedFiles elsewhere(QFile::encodeName(scratch.filePath("E")).toStdString());
    ASSERT_TRUE(elsewhere.watching());
    QCoreApplication::processEvents();
    const QString text = IMGFilePreviewOperator().print(raster);
    EXPECT_TRUE(text.contains("Min=220,Max=220<br/>")) << text.toStdString();
    EXPECT_EQ(elsewhere.names(), std::vector<std::string>{});
}

} // namespace
