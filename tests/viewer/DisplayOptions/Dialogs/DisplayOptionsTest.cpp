// The "Display Options" dock offscreen with the real settings-set manager on a copy of the
// shipped sets file: each control publishes its section once to every listed view and
// mirrors the display configuration; the populate slots publish once; the view list; the
// point size from the views; parallax; the palette flows of its editor; the set combos.
#include "DisplayOptions/Dialogs/DisplayOptions.h"
#include "DisplayOptions/Dialogs/PaletteEditor.h"
#include "DisplayDialogsFakes.h"

#include "Settings/ViewerState.h"
#include "SettingsManager/ColorSchemeFile.h"
#include "support/RecordingNotifier.h"
#include "support/TestPaths.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QSlider>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBox>

#include <gtest/gtest.h>

namespace {

// Folder of the settings file and palettes in the source tree. The tests only copy from it.
const QString kShipped = QString::fromUtf8(vxtest::sourceDir()) + "/viewer/SettingsManager/data/";

// Builds a dock on its own temporary copy of the settings, with two views, scripted dialogs and a
// recording notifier. The set and palette files a test writes go into that folder, which is
// removed together with the stage.
struct DockStage {
    DockStage()
    {
        // The folder has to be made first, because QFile::copy does not create missing
        // directories. All files must be in place before the dock is built, since its constructor
        // reads the sets and palettes.
        QDir().mkpath(conf());
        QFile::copy(kShipped + "VexalViewer.ini", ini());
        for (const char* f : {"classcolors.cls", "rainbow.cls"})
            QFile::copy(kShipped + f, conf() + f);
        // Saved before the dock exists, because the dock writes its values into the shared
        // configuration.
        saved = appstate.config;
        DisplayOptionsSetup setup;
        setup.views = &views;
        setup.dialogs = &dialogs;
        setup.notifier = &notifier;
        setup.setsFile = ini();
        setup.paletteDir = conf();
        dock = std::make_unique<DisplayOptions>(setup);
        // Forgets the requests made while the dock was being built, so a test sees only what its
        // own steps cause.
        views.calls.clear();
    }
    ~DockStage()
    {
        // The dock goes first, while the views, dialogs and notifier it points to are still alive
        // and before the configuration is put back.
        dock.reset();
        appstate.config = saved;
    }
    QString ini() const { return dir.filePath("VexalViewer.ini"); }
    // Ends with a slash because file names are appended to it directly.
    QString conf() const { return dir.path() + "/config/"; }
    DisplayOptionsForm& ui() { return dock->form(); }

    QTemporaryDir dir;
    RecordingViews views{2};
    ScriptedDisplayDialogs dialogs;
    RecordingNotifier notifier;
    DisplayConfig saved;
    std::unique_ptr<DisplayOptions> dock;
};

// Lists the entries of a combo with separators as "--". Qt marks a separator through the
// accessible description role, so the text alone would not tell it from an ordinary entry.
QStringList comboItems(const QComboBox* c)
{
    QStringList t;
    for (int i = 0; i < c->count(); ++i)
        t << (c->itemData(i, Qt::AccessibleDescriptionRole).toString() == "separator" ? "--" : c->itemText(i));
    return t;
}

} // namespace

// Nothing is touched after construction, so the values come from the first set of each section and
// from the palette files it names. The notifier is checked first: a message there would mean that
// a file could not be used, and explains later failures.
TEST(DisplayOptionsDock, ConstructionFillsTheCombosAppliesTheFirstSetsAndSetsTheRamp)
{
    DockStage s;
    EXPECT_TRUE(s.notifier.messages.isEmpty()) << s.notifier.messageTexts().join("\n").toStdString();
    EXPECT_EQ(comboItems(s.ui().comboBGlobalSettingsSet),
              QStringList({"Default", "Fine points", "Large points", "--", "--", "Save current settings",
                           "Delete current settings"}));
    EXPECT_EQ(s.ui().comboBGlobalSettingsSet->currentText(), "Default");
    EXPECT_EQ(s.ui().hSliderGlobalCloudPointSize->value(), 2);
    EXPECT_EQ(s.ui().lEditClassesColorScheme->text(), s.conf() + "classcolors.cls");
    EXPECT_EQ(s.ui().lEditElevationColorScheme->text(), s.conf() + "rainbow.cls");
    EXPECT_EQ(s.dock->paletteManager().getPaletteColors(ptClassification).size(), 32);
    EXPECT_EQ(s.dock->bottomColor(), SRGBA(26, 26, 26, 255));
    EXPECT_EQ(s.dock->topColor(), SRGBA(196, 196, 196, 255));
    EXPECT_EQ(s.ui().tBoxOptions->count(), 6);
    // Two views exist, yet only view 1 is active, because the dock has not been sent a view list
    // at this point.
    EXPECT_EQ(s.dock->activeViews(), QList<int>({1}));
}

// The spies count signals, so a value that travels through two linked widgets and is published
// twice would fail here. The first argument of a publication is the list of target views, followed
// by the values of the section.
TEST(DisplayOptionsDock, EachControlPublishesItsSectionOnceToEveryListedViewAndMirrorsTheConfiguration)
{
    DockStage s;
    // The dock learns its views from this map of ids and names, not by asking the view interface,
    // so the list must be sent before ids 1 and 2 can appear in a publication.
    s.dock->getViewSectionUpdate({{1, "View 1"}, {2, "View 2"}});
    QSignalSpy global(s.dock.get(), &DisplayOptions::publishGlobalSettingsSet_Update);
    QSignalSpy intensity(s.dock.get(), &DisplayOptions::publishIntensitySettingsSet_Update);
    QSignalSpy elevation(s.dock.get(), &DisplayOptions::publishElevationSettingsSet_Update);
    QSignalSpy mix(s.dock.get(), &DisplayOptions::publishMixSettingsSet_Update);

    s.ui().hSliderGlobalCloudPointSize->setValue(7);
    ASSERT_EQ(global.size(), 1);
    EXPECT_EQ(global[0][0].value<QList<int>>(), QList<int>({1, 2})) << "checked or not, every listed view";
    EXPECT_EQ(global[0][1].toInt(), 7);
    EXPECT_EQ(appstate.config.pointSize, 7.0);
    EXPECT_EQ(appstate.config.globalSet, "Default");

    global.clear();
    s.ui().radioBGlobalFixed->setChecked(true); // from automatic: both buttons change
    // Radio buttons exclude each other: checking one unchecks the other, and both changes publish.
    // Two signals are therefore right here, unlike for the other controls.
    EXPECT_EQ(global.size(), 2);
    EXPECT_EQ(appstate.config.pointSizeMode, cpFixedSize);

    s.ui().spinBIntensityRange->setValue(250.0);
    ASSERT_EQ(intensity.size(), 1);
    EXPECT_EQ(intensity[0][2].toDouble(), 250.0);
    EXPECT_EQ(appstate.config.activeIntensityRange, 250.0);

    s.ui().spinBElevationStart->setValue(-12.5);
    ASSERT_EQ(elevation.size(), 1);
    EXPECT_EQ(appstate.config.activeElevationStart, -12.5);

    s.ui().spinBMixElevationValue->setValue(33); // the spin box moves its slider, which publishes
    // The spin box and the slider hold the same number. Only the slider publishes, which keeps one
    // edit at one signal.
    ASSERT_EQ(mix.size(), 1);
    EXPECT_EQ(mix[0][3].toInt(), 33);
    EXPECT_EQ(appstate.config.mixElevationSlider, 33);
}

// A populate call sets several widgets at once, and each of them would publish by itself when
// changed by hand. The section must still go out once, after all its values are in place.
TEST(DisplayOptionsDock, PopulateSlotsPublishTheirSectionOnce)
{
    DockStage s;
    QSignalSpy global(s.dock.get(), &DisplayOptions::publishGlobalSettingsSet_Update);
    QSignalSpy mix(s.dock.get(), &DisplayOptions::publishMixSettingsSet_Update);
    QSignalSpy intensity(s.dock.get(), &DisplayOptions::publishIntensitySettingsSet_Update);
    QSignalSpy ramp(s.dock.get(), &DisplayOptions::publishIntensityMinMax_Update);

    s.dock->populateGlobalSettingsWidgets("Large points", 9, true, false, 20, 66.8);
    ASSERT_EQ(global.size(), 1);
    EXPECT_EQ(global[0][1].toInt(), 9);
    // The 66.8 passed in arrives as 66.0: the fraction is cut off, not rounded to 67.
    EXPECT_EQ(global[0][5].toDouble(), 66.0);
    EXPECT_EQ(s.ui().comboBGlobalSettingsSet->currentText(), "Large points");

    s.dock->populateMixSettingsWidgets("Equal", 1, 2, 3, 4);
    EXPECT_EQ(mix.size(), 1);

    // An intensity set changes the ramp, not the start and range shown.
    const double range = s.ui().spinBIntensityRange->value();
    // The 5 and 6 given here do not reach the range box, so it must still show the value read just
    // before. The ramp colours go out in a signal of their own beside the one for the section.
    s.dock->populateIntensitySettingsWidgets("Grayscale", 5, 6, SRGBA(1, 2, 3, 255), SRGBA(4, 5, 6, 255));
    EXPECT_EQ(intensity.size(), 1);
    EXPECT_EQ(ramp.size(), 1);
    EXPECT_EQ(s.ui().spinBIntensityRange->value(), range);
    // The start and range have a separate slot. This is the second intensity publication, hence
    // index 1 below, and its start is the 10 passed in.
    s.dock->populateIntensitySettingsRangeWidgets(10, 90);
    EXPECT_EQ(intensity.size(), 2);
    EXPECT_EQ(intensity[1][1].toDouble(), 10.0);

    // A name that is no set leaves the combo without a current item; the values still go.
    s.dock->populateGlobalSettingsWidgets("Nobody's", 3, true, false, 0, 50);
    // Index -1 is what a combo box has with no current item. The signal count still rises to 2, so
    // an unknown name does not hold back the values.
    EXPECT_EQ(s.ui().comboBGlobalSettingsSet->currentIndex(), -1);
    EXPECT_EQ(global.size(), 2);
}

// Check marks are matched by the name of the view, not by its id or row. "View 2" moves from row 1
// to row 0 and stays checked, while the new "View 3" starts unchecked.
TEST(DisplayOptionsDock, ViewListCarriesChecksByNameAndFallsBackToTheSmallestId)
{
    DockStage s;
    s.dock->getViewSectionUpdate({{1, "View 1"}, {2, "View 2"}});
    QListWidget* list = s.ui().listViewport;
    ASSERT_EQ(list->count(), 2);
    list->item(0)->setCheckState(Qt::Unchecked);
    list->item(1)->setCheckState(Qt::Checked);

    s.dock->getViewSectionUpdate({{2, "View 2"}, {3, "View 3"}});
    EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked);
    // Id 3 is still there but under another name, so no checked name survives. The mark then goes
    // to the smallest id, 3, which sits in row 0.
    s.dock->getViewSectionUpdate({{3, "Right"}, {4, "Left"}});
    EXPECT_EQ(list->item(0)->checkState(), Qt::Checked) << "no survivor: the smallest id";
    // Both views are active although only one is checked; the marks do not limit this list.
    EXPECT_EQ(s.dock->activeViews(), QList<int>({3, 4}));
}

// The argument is a step, not a size. From the initial 2, a step of 1 gives 3. The next step would
// lead to 3 - 10 = -7 and stops at 0, and 200 stops at the slider's end, 99.
TEST(DisplayOptionsDock, PointSizeStepsFromTheViewsStayWithinTheSlider)
{
    DockStage s;
    QSignalSpy global(s.dock.get(), &DisplayOptions::publishGlobalSettingsSet_Update);
    s.dock->getExternalPointCloudSizeUpdate(quint32(1));
    EXPECT_EQ(s.ui().hSliderGlobalCloudPointSize->value(), 3);
    EXPECT_EQ(global.size(), 1);
    // The parameter is unsigned, so -10 travels as 4294967286 and has to be read back as a signed
    // number. Taken as it stands, it would push the slider to the top instead of the bottom.
    s.dock->getExternalPointCloudSizeUpdate(quint32(-10));
    EXPECT_EQ(s.ui().hSliderGlobalCloudPointSize->value(), 0);
    s.dock->getExternalPointCloudSizeUpdate(quint32(200));
    EXPECT_EQ(s.ui().hSliderGlobalCloudPointSize->value(), 99);
}

TEST(DisplayOptionsDock, ParallaxReachesTheCamerasOnlyWhenDragged)
{
    DockStage s;
    // setValue emits valueChanged but not sliderMoved, which Qt sends only while the handle is
    // dragged. The dock acts on the latter, so nothing is recorded.
    s.ui().hSliderParallax->setValue(60); // a click beside the handle moves it without a drag
    EXPECT_TRUE(s.views.calls.isEmpty());
    // The drag is imitated by its signal. A position of 40 becomes a stereo separation of 4, a
    // tenth of the slider value, followed by a repaint and not a full render.
    emit s.ui().hSliderParallax->sliderMoved(40);
    EXPECT_EQ(s.views.calls, QStringList({"stereo:4", "repaint"}));

    s.views.calls.clear();
    s.ui().angleSpinBox->setValue(45);
    // The new angle is handed over before the render is asked for, since a frame requested first
    // could still use the old light. The 0 means that previews are not redrawn.
    EXPECT_EQ(s.views.calls, QStringList({"angle:45", "renderAll:0"}));
    EXPECT_EQ(s.ui().angleSlider->value(), 45);
    s.views.calls.clear();
    s.ui().checkBShowHaircross->click();
    EXPECT_EQ(s.views.calls, QStringList({"haircross:1", "renderAll:0"}));
}

// Edits are live: changing a cell publishes the palette at once. Closing the editor therefore has
// to publish again to take an edit back, unless it was confirmed before.
TEST(DisplayOptionsDock, PaletteEditorAppliesSavesAndCancels)
{
    DockStage s;
    QSignalSpy classes(s.dock.get(), &DisplayOptions::publishClassesPalette_Update);
    s.dock->openClassificationPaletteDialog();
    paletteeditor& editor = s.dock->paletteEditor();
    EXPECT_EQ(editor.windowTitle(), "Edit Classification Palette");
    ASSERT_EQ(editor.table()->rowCount(), 32);
    EXPECT_EQ(editor.table()->item(2, 1)->text(), "166 112 60");

    // Setting the text of an item triggers the table's change signal just as typing would. Row 2
    // is class 2, and column 1 holds the colour as three numbers separated by blanks.
    editor.table()->item(2, 1)->setText("0 255 0");
    ASSERT_EQ(classes.size(), 1);
    EXPECT_EQ(classes[0][0].value<colorEntries>().data()[2].getColor(), rgba8(0, 255, 0, 255));

    editor.closeWindow(); // Cancel: the palette as last read comes back
    ASSERT_EQ(classes.size(), 2);
    EXPECT_EQ(classes[1][0].value<colorEntries>().data()[2].getColor(), rgba8(166, 112, 60, 255));

    s.dock->openClassificationPaletteDialog();
    editor.table()->item(2, 1)->setText("1 2 3");
    // Confirming also replaces the copy that a cancel returns to. That is why the closeWindow
    // after it leaves 1 2 3 in place instead of restoring 166 112 60.
    editor.setDensitySchema(); // OK: kept as the palette and its backup
    editor.closeWindow();
    EXPECT_EQ(s.dock->paletteManager().getPaletteColors(ptClassification).data()[2].getColor(), rgba8(1, 2, 3, 255));
}

// Saving under a new name does three things in turn: it writes the file, makes it the scheme of
// the section and loads it again. The published palette is what the file holds, so it also shows
// how names survive the format.
TEST(DisplayOptionsDock, PaletteSavedUnderANewFileBecomesTheSchemeAndIsReadBack)
{
    DockStage s;
    QSignalSpy elevation(s.dock.get(), &DisplayOptions::publishElevationSettingsSet_Update);
    QSignalSpy palette(s.dock.get(), &DisplayOptions::publishElevationPalette_Update);
    s.dock->openElevationPaletteDialog();
    paletteeditor& editor = s.dock->paletteEditor();
    editor.table()->item(0, 0)->setText("Deep water"); // a blank in the name
    // Renaming the entry was an edit and may have published already; clearing the spy leaves only
    // what the save sends.
    palette.clear();

    const QString file = s.dir.filePath("mine.cls");
    s.dialogs.files << file;
    editor.saveColorScheme();
    EXPECT_EQ(s.ui().lEditElevationColorScheme->text(), file);
    ASSERT_EQ(elevation.size(), 1);
    EXPECT_EQ(elevation[0][1].toString(), file);
    ASSERT_EQ(palette.size(), 1);
    const colorEntries back = palette[0][0].value<colorEntries>();
    // The blank in the name comes back as an underscore. Left as a blank, it would split the name
    // into two fields and push the numbers after it one place on.
    EXPECT_EQ(back.data()[0].getName(), "Deep_water");
    EXPECT_EQ(back.data()[1].getColor(), rgba8(0, 128, 255, 255)) << "no field shifted";
}

TEST(DisplayOptionsDock, AnUnreadableSchemeKeepsThePaletteInUseAndSaysSo)
{
    DockStage s;
    QSignalSpy palette(s.dock.get(), &DisplayOptions::publishClassesPalette_Update);
    const QString empty = s.dir.filePath("empty.cls");
    // Opening for writing creates the file, and the temporary QFile closes it again at the end of
    // the statement, leaving zero bytes.
    QFile(empty).open(QIODevice::WriteOnly);
    s.dialogs.files << empty;
    s.ui().pButtonClassesSchemeLoad->click();

    // A failed load must publish nothing. Sending an empty palette would wipe the class colours in
    // the views, while the dock itself still has its 32 entries.
    EXPECT_EQ(palette.size(), 0);
    EXPECT_EQ(s.dock->paletteManager().getPaletteColors(ptClassification).size(), 32);
    EXPECT_TRUE(s.notifier.hasStatus("Unable to load colors from " + empty + ": the palette in use is kept",
                                     mlWarning))
        << s.notifier.statusTexts().join("\n").toStdString();
}

// With no sets in the section, two separators follow each other at the top. The first one becomes
// a normal entry with the text "----------", so the combo has an item to select, and the second
// stays a real separator.
TEST(DisplayOptionsSets, AnEmptySectionShowsItsFourEntryList)
{
    DockStage s;
    QSignalSpy apply(s.dock.get(), &DisplayOptions::publishSettingsSetComboChange);
    s.dock->populateComboSettingsList("MixSettings", {"VexalSeparator", "VexalSeparator", "Save current settings",
                                                      "Delete current settings"});
    EXPECT_EQ(comboItems(s.ui().comboBMixSettingsSet),
              QStringList({"----------", "--", "Save current settings", "Delete current settings"}));
    ASSERT_GE(apply.size(), 1);
    // That placeholder is also announced as the chosen set, so receivers of the signal must cope
    // with a name that belongs to no set.
    EXPECT_EQ(apply.last()[1].toString(), "----------");
}

// Goes through the naming of a set from the menu entry to the file. The size of 11 is set first
// because saving takes the values the widgets show at that time.
TEST(DisplayOptionsSets, NamingModeSavesMineIntoTheFileAndEndsOnIt)
{
    DockStage s;
    QComboBox* combo = s.ui().comboBGlobalSettingsSet;
    s.ui().hSliderGlobalCloudPointSize->setValue(11);
    // Emitted by hand because textActivated follows a user's choice only, not a change made from
    // code.
    emit combo->textActivated("Save current settings");
    ASSERT_TRUE(s.dock->isNamingMode());
    EXPECT_TRUE(combo->isEditable());

    // An empty name is not taken: still naming.
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    EXPECT_TRUE(s.dock->isNamingMode());

    QTest::keyClicks(combo->lineEdit(), "Mine");
    QTest::keyClick(combo->lineEdit(), Qt::Key_Return);
    EXPECT_FALSE(s.dock->isNamingMode());
    EXPECT_FALSE(combo->isEditable());
    EXPECT_EQ(combo->currentText(), "Mine");
    // Finishing selects the new set, and the size must still be 11, not that of the set chosen
    // before.
    EXPECT_EQ(s.ui().hSliderGlobalCloudPointSize->value(), 11);
    QSettings ini(s.ini(), QSettings::IniFormat);
    // An INI value with commas is read by QSettings as a string list, and toString gives nothing
    // for a list of several entries. Asking both ways finds the name in either form.
    EXPECT_TRUE(ini.value("UserSettingsList/GlobalSettings").toString().contains("Mine")
                || ini.value("UserSettingsList/GlobalSettings").toStringList().contains("Mine"))
        << ini.allKeys().join(",").toStdString();
    // The first three entries are the predefined sets, so the user's own begin at index 3, between
    // the two separators.
    EXPECT_EQ(comboItems(combo).mid(3, 3), QStringList({"--", "Mine", "--"}));
}

// Naming can end without a save in two ways: Escape returns to the set chosen before, and picking
// the name of a predefined set leaves the file as it was.
TEST(DisplayOptionsSets, EscapeLeavesNamingWithThePreviousChoiceAndAPredefinedSetIsKept)
{
    DockStage s;
    QComboBox* combo = s.ui().comboBGlobalSettingsSet;
    emit combo->textActivated("Fine points");
    EXPECT_EQ(s.ui().hSliderGlobalCloudPointSize->value(), 1);
    // Moves the combo onto the menu entry, as a real choice would, before the signal is sent.
    // Escape then has something to undo, and "Fine points" must be brought back from memory.
    combo->setCurrentText("Save current settings");
    emit combo->textActivated("Save current settings");
    ASSERT_TRUE(s.dock->isNamingMode());
    s.dock->getEscapeSignal();
    EXPECT_FALSE(s.dock->isNamingMode());
    EXPECT_FALSE(combo->isEditable());
    EXPECT_EQ(combo->currentText(), "Fine points");

    // Saving over a predefined set writes nothing.
    const QByteArray before = [&] {
        // The contents are read after the Escape part, so the comparison below covers the attempt
        // to overwrite alone.
        QFile f(s.ini());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // A size of 40 differs from the predefined value of 2, so a save over "Default" would show up
    // in the file.
    s.ui().hSliderGlobalCloudPointSize->setValue(40);
    emit combo->textActivated("Save current settings");
    // While naming, activating an existing entry offers its name as the name to save under. Here
    // that is a predefined set, which is refused.
    combo->setCurrentIndex(combo->findText("Default"));
    emit combo->textActivated("Default");
    QFile f(s.ini());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The comparison is byte for byte, so even a rewrite that only reordered or reformatted the
    // file would be noticed.
    EXPECT_EQ(f.readAll(), before);
}
