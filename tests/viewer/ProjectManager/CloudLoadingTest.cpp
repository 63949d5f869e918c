// Point clouds entering the project, the memory warning, the cloud inspector and the sum of
// the selected points.
#include "PanelFixture.h"

#include "ProjectManager/MemoryLoadWatch.h"
#include "PointsInternal/cacheTools.h"
#include "Common/LocalPath.h"
#include "support/MadeLocale.h"

#include <QMessageBox>
#include <QSignalSpy>

#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TEST_F(PanelFixture, OpenedCloudsWaitThenShowProgressThenBecomeReady)
{
    dialogs.filesToOpen = {makeFile("a.las"), makeFile("notes.doc"), makeFile("b.las")};
    panel->addLAS();
    ASSERT_EQ(clouds()->childCount(), 2);
    EXPECT_EQ(clouds()->child(0)->data(node::nameCol).toString(), "[waiting]a.las");
    EXPECT_EQ(notifier.messageTexts(), QStringList{"Vexal Viewer|" + scratch.filePath("notes.doc") + " is not a point cloud!"});
    EXPECT_EQ(appstate.cloudLastDir, QDir(scratch.path()).canonicalPath());

    panel->changeLASProgress("[1/2 - 40%]", scratch.filePath("a.las"));
    EXPECT_EQ(clouds()->child(0)->data(node::nameCol).toString(), "[1/2 - 40%]a.las");
    select({clouds()->child(0)});
    EXPECT_EQ(messages.last(), "Wait until conversion ends");

    panel->addLASConverted(scratch.filePath("a.las"));
    EXPECT_EQ(clouds()->child(0)->data(node::nameCol).toString(), scratch.filePath("a.las"));
    EXPECT_TRUE(clouds()->child(0)->ready());
    EXPECT_EQ(files.clouds.value(scratch.filePath("a.las"))->views, (QSet<int>{1, 2, 3, 4}));
    EXPECT_TRUE(notifier.hasStatus("Added point cloud file " + scratch.filePath("a.las"), mlSuccess));
}

// The views are first framed on the clouds (never on all data, a raster's extent among it):
// at the first cloud ready, and again at each cloud that was waiting then, so that the last
// one ready frames them all whatever their order; a cloud added after that, a cloud of a
// project, or a raster changes no framing.
TEST_F(PanelFixture, TheFirstCloudsReadyFrameTheViewsAndNotOneFromAProject)
{
    velkorEntry* a = addCloud("a.las", {}, false);
    velkorEntry* b = addCloud("b.las", {}, false);
    velkorEntry* c = addCloud("c.las", {}, false);
    panel->addIMGfile(makeFile("around.tif"), false);
    panel->conversionFailed(pathOf(c), "no such file");
    panel->addLASConverted(pathOf(b));
    EXPECT_EQ(shell.calls.count("fitClouds"), 1);
    panel->addLASConverted(pathOf(a));
    EXPECT_EQ(shell.calls.count("fitClouds"), 2) << "the clouds that waited are framed with it";
    addCloud("d.las");
    panel->addLASConverted(pathOf(c)); // opened again, after the first framing
    EXPECT_EQ(shell.calls.count("fitClouds"), 2);
    EXPECT_EQ(shell.calls.count("fitAll"), 0);

    panel->clearTree();
    const QString fromProject = makeFile("p.las");
    panel->setAsProjectFile(fromProject);
    panel->addLAS(fromProject);
    panel->addLASConverted(fromProject);
    EXPECT_EQ(shell.calls.count("fitClouds"), 2);
    EXPECT_FALSE(panel->isFirstCloud());
    addCloud("e.las");
    EXPECT_EQ(shell.calls.count("fitClouds"), 2);
}

// A row removed while clouds still wait for the first framing, by the panel's Remove or by a
// conversion dropping its cloud: the others still frame the views as each becomes ready; the
// removed cloud opened again later is a new cloud and frames nothing; once the last cloud is
// gone, the next one opened frames the views again.
TEST_F(PanelFixture, RemovingARowKeepsTheFirstFramingOfTheCloudsThatStillWait)
{
    const QString a = pathOf(addCloud("a.las", {}, false));
    const QString b = pathOf(addCloud("b.las", {}, false));
    velkorEntry* c = addCloud("c.las", {}, false);
    const QString d = pathOf(addCloud("d.las", {}, false));
    panel->addLASConverted(b);
    ASSERT_EQ(shell.calls.count("fitClouds"), 1);
    select({c});
    panel->removeSelectedItems();
    panel->addLASConverted(a);
    EXPECT_EQ(shell.calls.count("fitClouds"), 2) << "a waited, and still did after c went";

    panel->deleteCloud(d);
    addCloud("d.las"); // opened again and ready
    EXPECT_EQ(shell.calls.count("fitClouds"), 2) << "d opened again is a new cloud";

    for (const QString& path : {a, b, d})
        panel->deleteCloud(path);
    ASSERT_EQ(clouds()->childCount(), 0);
    addCloud("e.las");
    EXPECT_EQ(shell.calls.count("fitClouds"), 3) << "the first cloud again";
}

// A cloud of a project with a camera keeps that camera when it is ready, but only while its
// load lasts: once the project is cleared, its row removed, its conversion failed or its file
// found missing, the same file opened again is a cloud of its own and frames the views.
TEST_F(PanelFixture, ACloudAProjectsLoadNoLongerWaitsForIsFramedWhenOpenedAgain)
{
    enum class Cut { ProjectCleared, RowRemoved, ConversionFailed };
    const struct {
        const char* name;
        Cut cut;
    } cuts[] = {
        {"the project cleared", Cut::ProjectCleared},
        {"its row removed", Cut::RowRemoved},
        {"its conversion failed", Cut::ConversionFailed},
    };
    for (const auto& c : cuts) {
        SCOPED_TRACE(c.name);
        panel->clearTree();
        shell.calls.clear();
        const QString path = makeFile("p.las");
        panel->setAsProjectFile(path);
        panel->addLAS(path);
        ASSERT_EQ(clouds()->childCount(), 1);
        switch (c.cut) {
        case Cut::ProjectCleared: panel->clearTree(); break;
        case Cut::RowRemoved:
            select({clouds()->child(0)});
            panel->removeSelectedItems();
            break;
        case Cut::ConversionFailed: panel->conversionFailed(path, "no such file"); break;
        }
        if (clouds()->childCount() == 0)
            panel->addLAS(path);
        panel->addLASConverted(path);
        EXPECT_EQ(shell.calls.count("fitClouds"), 1) << "the cloud opened again frames the views";
    }

    // A project's cloud whose file is missing stays listed, saying why, and keeps no camera.
    panel->clearTree();
    shell.calls.clear();
    const QString missing = scratch.filePath("later.las");
    panel->setAsProjectFile(missing);
    bool warn = false;
    panel->addLASFile(missing, warn, 0, 1);
    ASSERT_EQ(clouds()->childCount(), 1);
    EXPECT_TRUE(clouds()->child(0)->failure().contains(missing));
    EXPECT_EQ(panel->askedCloudsNotLoaded(), QStringList{missing});
    EXPECT_EQ(panel->whyNotLoaded(missing), clouds()->child(0)->failure());
    panel->addLAS(missing);
    EXPECT_TRUE(notifier.hasStatus(missing + " is still missing", mlError));
    makeFile("later.las");
    panel->addLAS(missing);
    panel->addLASConverted(missing);
    EXPECT_EQ(shell.calls.count("fitClouds"), 1) << "the file made later frames the views";
}

TEST_F(PanelFixture, ACompletionForACloudNoLongerListedChangesNothing)
{
    velkorEntry* a = addCloud("a.las", {}, false);
    const QString path = pathOf(a);
    select({a});
    panel->removeSelectedItems();
    shell.calls.clear();
    panel->addLASConverted(path);
    EXPECT_TRUE(shell.calls.isEmpty());
    EXPECT_FALSE(notifier.hasStatus("Added point cloud file " + path, mlSuccess));
}

TEST_F(PanelFixture, FarAwayDataIsReportedOnlyPastOneHundredKilometres)
{
    addCloud("near.las", cloud(1, makeBox(0, 0, 0, 100000, 10, 10)));
    addCloud("far.las", cloud(1, makeBox(0, 0, 0, 100000.5, 10, 10)));
    EXPECT_FALSE(notifier.hasStatus("Data from " + scratch.filePath("near.las") + " is far away from already displayed data.", mlWarning));
    EXPECT_TRUE(notifier.hasStatus("Data from " + scratch.filePath("far.las") + " is far away from already displayed data.", mlWarning));
}

// A cloud that is not loaded is said to be so with a reason, whatever the reason: when nothing
// failed, what it still waits for.
TEST_F(PanelFixture, ACloudNotLoadedWithoutAFailureSaysWhatItWaitsFor)
{
    FakeCloudData waiting = cloud(10);
    waiting.placed = false;
    const QString path = pathOf(addCloud("waiting.las", waiting));
    EXPECT_FALSE(clouds()->child(0)->loaded());
    EXPECT_EQ(panel->whyNotLoaded(path).toStdString(),
              "it waits for the global origin, which the items opened before it have not decided");
    const QString unconverted = pathOf(addCloud("unconverted.las", cloud(10), false));
    EXPECT_EQ(panel->whyNotLoaded(unconverted).toStdString(), "its cache was not read");
    EXPECT_EQ(panel->whyNotLoaded(scratch.filePath("never.las")).toStdString(),
              "it is not listed among the point clouds");
}

// A name Qt's file dialog listed on a desktop of another encoding has lost its characters
// (U+FFFD for each byte that is no UTF-8): it is said so, naming the encoding, not as missing.
TEST_F(PanelFixture, ANameThatLostItsCharactersIsSaidWithTheDesktopsEncoding)
{
    VX_ON_DESKTOP_OR_SKIP("de_DE.ISO-8859-1");
    const QString lost = scratch.filePath(QString::fromUtf8("\ufffdl\ufffd\ufffdm.las"));
    bool warn = true;
    panel->addLASFile(lost, warn, 0, 1);
    EXPECT_EQ(notifier.messageTexts().last(),
              "Error message|\u201c" + lost + "\u201d: the name is written in ISO-8859-1, the desktop's encoding, and "
              "reached the program without its characters; it cannot be opened by this name. Name it on the command "
              "line, or rename it in UTF-8.");
}

// A cloud named on the command line in the desktop's 8-bit encoding keeps the name's bytes
// (LocalPath); its row shows the name in that encoding, never the characters keeping them.
TEST_F(PanelFixture, ACloudNamedInTheDesktopsEightBitEncodingIsShownReadably)
{
    VX_ON_DESKTOP_OR_SKIP("de_DE.ISO-8859-1");
    const QByteArray folder = QFile::encodeName(scratch.path()) + "/\xd6l\xe7\xfcm";
    ASSERT_EQ(::mkdir(folder.constData(), 0700), 0);
    const QString path = LocalPath::fromBytes(folder + "/ma\xdf.las");
    const int fd = ::open(LocalPath::toBytes(path).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "x", 1), 1);
    ::close(fd);
    files.cloudData.insert(path, cloud(100));
    panel->addLAS(path);
    EXPECT_EQ(model().data(model().indexOf(clouds()->child(clouds()->childCount() - 1)), Qt::DisplayRole).toString(),
              QString::fromUtf8("[waiting]ma\u00df.las"));
    panel->addLASConverted(path);
    EXPECT_EQ(model().data(model().indexOf(clouds()->child(clouds()->childCount() - 1)), Qt::DisplayRole).toString(),
              scratch.path() + QString::fromUtf8("/\u00d6l\u00e7\u00fcm/ma\u00df.las"));
    EXPECT_EQ(pathOf(clouds()->child(clouds()->childCount() - 1)), path) << "the row keeps the name's bytes";
    // Qt's removal of the scratch folder would not find these names.
    EXPECT_EQ(::unlink(LocalPath::toBytes(path).constData()), 0);
    EXPECT_EQ(::rmdir(folder.constData()), 0);
}

TEST_F(PanelFixture, AlreadyListedAndMissingFilesAreReported)
{
    addCloud("a.las");
    bool quiet = false;
    panel->addLASFile(scratch.filePath("a.las"), quiet, 0, 1);
    EXPECT_TRUE(notifier.hasStatus(scratch.filePath("a.las") + " already on list", mlError));
    bool warn = true;
    panel->addLASFile(scratch.filePath("missing.las"), warn, 0, 1);
    EXPECT_EQ(notifier.messageTexts().last(), "Error message|Unable to open file '" + scratch.filePath("missing.las") + "'");
    ASSERT_EQ(clouds()->childCount(), 2) << "kept, saying why";
    EXPECT_EQ(clouds()->child(1)->failure(), scratch.filePath("missing.las")
                                                 + " is missing: it stays in the project and is read when it is opened again");
}

// Every way a listed cloud is opened again goes one way: one whose cache could not be built is
// built once more, and the status line says so; one that is drawn is said to be listed.
TEST_F(PanelFixture, EveryWayOfOpeningAListedCloudBuildsAFailedCacheOnceMore)
{
    const std::pair<const char*, std::function<void(const QString&)>> ways[] = {
        {"File > Open point cloud, the panel's Add", [this](const QString& path) {
             dialogs.filesToOpen = {path};
             panel->addLAS();
         }},
        {"a drop, the command line, a project", [this](const QString& path) {
             bool warn = true;
             panel->addLASFile(path, warn, 0, 1);
         }},
        {"one file by name", [this](const QString& path) { panel->addLAS(path); }},
    };
    const QString path = pathOf(addCloud("a.las"));
    FakeCloudFile& file = *files.clouds.value(path);
    int built = 0;
    for (const auto& [way, open] : ways) {
        SCOPED_TRACE(way);
        notifier.clear();
        file.failure = "Unable to write the cache of " + path;
        open(path);
        EXPECT_EQ(file.builtAgain, ++built);
        EXPECT_TRUE(notifier.hasStatus("Building the cache of " + path + " again", mlInfo));
        EXPECT_FALSE(notifier.hasStatus(path + " already on list", mlError));
        open(path);
        EXPECT_EQ(file.builtAgain, built) << "drawn again: nothing to build";
        EXPECT_TRUE(notifier.hasStatus(path + " already on list", mlError));
    }
    EXPECT_EQ(clouds()->childCount(), 1);
}

// A cloud listed and converted whose cache then failed is one the picture run waits for no
// more: it is among the clouds asked for and not loaded, with its reason.
TEST_F(PanelFixture, ACloudWhoseCacheFailedIsNotLoadedAndSaysWhy)
{
    bool warn = true;
    const QString path = makeFile("a.las");
    panel->addLASFile(path, warn, 0, 1);
    panel->addLASConverted(path);
    EXPECT_TRUE(panel->askedCloudsNotLoaded().isEmpty());
    files.clouds.value(path)->failure = "The cache of " + path + " is damaged again";
    EXPECT_EQ(panel->askedCloudsNotLoaded(), QStringList{path});
    EXPECT_EQ(panel->whyNotLoaded(path), "The cache of " + path + " is damaged again");
}

// A cloud that cannot be read keeps its row, saying why, and the run goes on with the next
// file: each failure is said to the notifier by file and reason (the window lists those of
// one opening together), never in a question that stops the run or drops the row.
TEST_F(PanelFixture, ReadFailuresKeepTheirRowsAndAreSaidByFileAndReason)
{
    const QStringList names{makeFile("broken1.las"), makeFile("broken2.las"), makeFile("ok.las"), makeFile("broken3.las")};
    bool warn = true;
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(panel->addLASFile(names.at(i), warn, i, int(names.size())), QMessageBox::NoButton);
    EXPECT_TRUE(dialogs.readErrors.isEmpty()) << "no question stops the run";
    ASSERT_EQ(clouds()->childCount(), 4) << "every row stays";
    const QStringList said = notifier.messageTexts();
    for (const QString& broken : {names[0], names[1], names[3]}) {
        SCOPED_TRACE(broken.toStdString());
        EXPECT_EQ(said.filter("Unable to read point cloud " + broken + ": cannot read").size(), 1)
            << said.join('\n').toStdString();
        EXPECT_TRUE(clouds()->child(int(names.indexOf(broken)))->failure().startsWith("Unable to read point cloud " + broken));
    }
    EXPECT_TRUE(said.filter(names[2]).isEmpty());
    EXPECT_TRUE(clouds()->child(2)->failure().isEmpty());
}

TEST_F(PanelFixture, ElevenFilesAddTheCachedOnesAtOnce)
{
    QStringList names;
    for (int i = 0; i < 11; ++i)
        names << makeFile(QString("c%1.las").arg(i));
    // c0 and c1 have a cache.
    for (int i = 0; i < 2; ++i) {
        const QString h = cacheTools::getEncryptedFileName(names.at(i));
        QDir().mkpath(appstate.app_cache_dir + "/" + h.left(4));
        QFile hdr(appstate.app_cache_dir + "/" + h.left(4) + "/" + h + ".hdr");
        hdr.open(QIODevice::WriteOnly);
    }
    dialogs.filesToOpen = names;
    panel->addLAS();
    ASSERT_EQ(clouds()->childCount(), 11);
    EXPECT_TRUE(clouds()->child(0)->ready());
    EXPECT_TRUE(clouds()->child(1)->ready());
    EXPECT_EQ(files.clouds.value(names.at(1))->views, (QSet<int>{1, 2, 3, 4}));
    EXPECT_FALSE(clouds()->child(2)->ready());
    EXPECT_EQ(clouds()->child(2)->data(node::nameCol).toString(), "[waiting]c2.las");
}

TEST_F(PanelFixture, CachedCloudsAreAddedWithoutBoxesAndDuplicatesReported)
{
    addCloud("a.las");
    const QString b = makeFile("b.las");
    panel->addCloudsFromCache({scratch.filePath("a.las"), b});
    EXPECT_EQ(clouds()->childCount(), 2);
    EXPECT_TRUE(dialogs.readErrors.isEmpty());
    EXPECT_TRUE(notifier.messages.isEmpty());
}

TEST_F(PanelFixture, AutoscaleSendsTheStartAndTheWidth)
{
    appstate.autoscaleElevation = true;
    FakeCloudData d = cloud(10);
    d.zmin = 100;
    d.zmax = 130;
    d.imin = 5;
    d.imax = 50;
    QSignalSpy elevation(panel.get(), &ProjectManagerWidget::setElevationRanges);
    QSignalSpy intensity(panel.get(), &ProjectManagerWidget::setIntensivityRanges);
    addCloud("a.las", d);
    ASSERT_EQ(elevation.size(), 1);
    EXPECT_EQ(elevation.first().at(0).toDouble(), 100);
    EXPECT_EQ(elevation.first().at(1).toDouble(), 30);
    ASSERT_EQ(intensity.size(), 1);
    EXPECT_EQ(intensity.first().at(1).toDouble(), 45);
}

TEST(MemoryLoadWatch, WarnsOncePerExcursionAboveEightyFive)
{
    struct Case { const char* name; QList<int> loads; int warnings; };
    for (const Case& c : {Case{"one excursion", {86, 90, 75, 88}, 1}, Case{"re-armed below 70", {86, 65, 86}, 2},
                          Case{"never high", {84, 50}, 0}}) {
        MemoryLoadWatch watch;
        QList<int> loads = c.loads;
        watch.setLoadSource([&loads]() -> std::optional<int> { return loads.takeFirst(); });
        int warnings = 0;
        for (int i = 0; i < c.loads.size(); ++i)
            watch.check([&] { ++warnings; });
        EXPECT_EQ(warnings, c.warnings) << c.name;
    }
    EXPECT_TRUE(MemoryLoadWatch::machineLoad().has_value());
}

// ---- the cloud inspector and the summary ----

TEST_F(PanelFixture, InspectorShowsSharedViewsAndAppliesAnEditToEveryCloud)
{
    velkorEntry* a = addCloud("a.las", cloud(600000, makeBox(0, 0, -20, 10, 10, -5)));
    velkorEntry* b = addCloud("b.las", cloud(424000, makeBox(-5, 2, -30, 8, 12, -1)));
    appstate.coordInfo.SetOrigin(512000, 5403000, 0);
    fileOf(a).views = {1, 2};
    fileOf(b).views = {1, 3};
    fileOf(a).ram = true;
    fileOf(a).color = Qt::red;
    fileOf(b).color = Qt::blue;
    select({a, b});
    CloudInspector& inspector = panel->cloudInspector();
    const QMap<int, CloudViewState> states = inspector.getViewsStates();
    EXPECT_EQ(states.value(1), CVS_ON);
    EXPECT_EQ(states.value(2), CVS_UNDEFINED);
    EXPECT_EQ(states.value(3), CVS_UNDEFINED);
    EXPECT_EQ(states.value(4), CVS_OFF);
    EXPECT_EQ(inspector.value("Location").toString(), "");
    EXPECT_EQ(inspector.value("Total points").toString(), "1 024 000");
    EXPECT_EQ(inspector.value("XMin").toDouble(), 512000 - 5);
    EXPECT_EQ(inspector.value("ZMax").toDouble(), -1);
    EXPECT_EQ(messages.last(), "Sum of points in selected clouds:1 024 000");

    views.calls.clear();
    inspector.setValue("View 2", int(CVS_ON));
    EXPECT_EQ(fileOf(a).views, (QSet<int>{1, 2}));
    EXPECT_EQ(fileOf(b).views, (QSet<int>{1, 2, 3}));
    EXPECT_EQ(inspector.getViewsStates().value(3), CVS_UNDEFINED);
    EXPECT_TRUE(views.calls.contains("updateModels"));
    // The colours differed and were left alone.
    EXPECT_TRUE(shell.calls.filter("color ").isEmpty());
}

TEST_F(PanelFixture, SurveysOverTwoBillionPointsKeepTheirWholeCount)
{
    velkorEntry* a = addCloud("a.las", cloud(3000000000ull));
    velkorEntry* b = addCloud("b.las", cloud(2000000000ull));
    select({a, b});
    EXPECT_EQ(panel->cloudInspector().value("Total points").toString(), "5 000 000 000");
    EXPECT_EQ(messages.last(), "Sum of points in selected clouds:5 000 000 000");
}

TEST_F(PanelFixture, SummaryIgnoresTheGroupRowAndABracketInAPath)
{
    velkorEntry* bracket = addCloud("[survey] a.las", cloud(7));
    select({clouds()});
    EXPECT_EQ(messages.last(), "No clouds selected");
    select({bracket});
    EXPECT_EQ(messages.last(), "Sum of points in selected clouds:7");
}

TEST_F(PanelFixture, LoadedCloudsCountOnlyThoseShown)
{
    addCloud("a.las");
    addCloud("b.las");
    addCloud("c.las", {}, false);
    EXPECT_EQ(panel->getLoadedClouds(), qMakePair(2, 3));
}

TEST_F(PanelFixture, MovingCloudsGoesThroughTheirEntriesAndTheInspectorFollows)
{
    velkorEntry* a = addCloud("a.las", cloud(5));
    select({a, model().ImgEntries});
    panel->dispatchMenuEntry(a, "Move to RAM");
    EXPECT_EQ(fileOf(a).locationRequests, QList<bool>{true});
    fileOf(a).ram = true;
    panel->cloudsLocationChanged();
    EXPECT_EQ(panel->cloudInspector().value("Location").toString(), "RAM");
    panel->dispatchMenuEntry(a, "Move to HDD");
    EXPECT_EQ(fileOf(a).locationRequests, (QList<bool>{true, false}));
}

TEST_F(PanelFixture, ExtendedPropertiesOpenLastSelectedFirstAndSkipBusyClouds)
{
    velkorEntry* a = addCloud("a.las", cloud(5));
    velkorEntry* busy = addCloud("busy.las", {}, false);
    velkorEntry* c = addCloud("c.las", cloud(5));
    select({a, busy, c});
    panel->dispatchMenuEntry(a, "&Extended Properties");
    EXPECT_EQ(dialogs.propertiesShown, (QStringList{pathOf(c), pathOf(a)}));
}
