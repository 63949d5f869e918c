// The "View Options" dialog offscreen on a configuration folder holding the shipped
// schemes: its controls and their ranges, building it and saving at once gives what the
// start-up pass gives, the configuration's round trip through the form, scheme switching,
// the class table (filling, colours, check boxes, context menu, load and save), the
// autoscale buttons, and OK, Apply and Cancel.
#include "DisplayOptions/Dialogs/ItemDelegateClass.h"
#include "DisplayOptions/Dialogs/ViewOptionsDialog.h"
#include "DisplayOptions/Dialogs/ViewOptionsForm.h"
#include "DisplayOptions/ViewOptionsStartup.h"
#include "DisplayDialogsFakes.h"
#include "../../Settings/FakeDataFiles.h"

#include "Settings/ViewerState.h"
#include "SettingsManager/DisplaySettings.h"
#include "support/RecordingDiscardAsker.h"
#include "support/RecordingNotifier.h"
#include "support/TestPaths.h"
#include "support/TypedText.h"
#include "support/UsersQLocale.h"
#include "Widgets/NumberFieldMark.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QReadLocker>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Ends with a slash, so a file name can be appended directly. The tests only copy from this folder
// and change the copies in their own temporary one.
const QString kShipped = QString::fromUtf8(vxtest::sourceDir()) + "/viewer/SettingsManager/data/";

QStringList comboItems(const QComboBox* c)
{
    QStringList t;
    for (int i = 0; i < c->count(); ++i)
        t << c->itemText(i);
    return t;
}

// Colours are compared as text so that a failing check prints the three components: rgb8(10, 20,
// 30) gives "10 20 30".
QString rgb(const rgb8& c)
{
    return QStringLiteral("%1 %2 %3").arg(c.getR()).arg(c.getG()).arg(c.getB());
}

// A file that cannot be opened gives the same empty array as an empty file, so a caller that must
// tell them apart has to check the content or the number of lines.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only when the file opened and took every byte; a missing parent folder gives false because
// opening for writing creates no folders.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// A configuration folder with the shipped schemes, the display settings the dialog fills,
// scripted dialogs and a host recording the redraws; the application state's display
// configuration as it was is put back at the end.
struct DialogStage {
    DialogStage()
    {
        // QFile::copy does not overwrite, which is no hindrance here because the temporary folder
        // is new. A test that wants a shipped scheme back must have removed its copy first.
        for (const char* f : {"classcolors.cls", "land_topo.cls", "mountain_sea.cls", "rainbow.cls", "grayscale.cls"})
            QFile::copy(kShipped + f, conf() + f);
        // Kept before the defaults are set, since the destructor puts this copy back. Every test
        // thus starts from the defaults with the class scheme named relative to the configuration
        // folder.
        saved = appstate.config;
        appstate.config.setDefaultValues();
        appstate.config.colorSchemeFile = "classcolors.cls";
        // The callbacks capture this, so a stage must stay where it was built and outlive its
        // dialogs; tests therefore declare it before any dialog. The flag is logged as a number,
        // so a rebuilding redraw reads "apply:1".
        host.applyRedraw = [this](bool rebuild) { redraws << QStringLiteral("apply:%1").arg(rebuild); };
        host.crossProfileRedraw = [this] { redraws << "cross"; };
        host.confDir = conf();
        // The dialog and the test share one DisplaySettings object, which is how a test sees the
        // tables the dialog filled.
        host.settings = settings;
    }
    ~DialogStage()
    {
        appstate.config = saved;
        // The list of clouds is application-wide, so it is emptied from the front until nothing is
        // left; otherwise the clouds one test adds would be found by the autoscale of the next.
        while (appstate.LASfiles.count() > 0)
            appstate.LASfiles.Remove(0);
    }
    QString conf() const { return dir.path() + "/"; }
    // The dialog takes its values from appstate.config while it is built, so a test sets up the
    // configuration, the scheme files and the host before calling this. Each call gives a separate
    // dialog.
    std::unique_ptr<ViewOptionsDialog> make() { return std::make_unique<ViewOptionsDialog>(dialogs, host); }

    QTemporaryDir dir;
    DisplayConfig saved;
    // Built with the same arguments as the settings used for the start-up pass in BuiltAndSaved,
    // so that the two can be compared.
    QSharedPointer<Settings::DisplaySettings> settings = QSharedPointer<Settings::DisplaySettings>::create(0, 100);
    ScriptedDisplayDialogs dialogs;
    QStringList redraws;
    ViewOptionsHost host;
};

// The values the dialog shows and stores, for comparing two configurations.
QStringList shownValues(const DisplayConfig& c)
{
    // Only the entries' names are joined, in order: two tables with the same names in the same
    // order compare equal here even if their colours or values differ.
    auto names = [](const colorEntries& e) {
        QStringList n;
        for (const colorEntry& x : e.data())
            n << x.getName();
        return n.join(',');
    };
    // Classes are listed as name and number, for instance "Ground=2", so a renumbered class shows
    // up as well as a renamed one.
    QStringList classes;
    for (const classificationColorEntry& e : c.classColors.data())
        classes << QStringLiteral("%1=%2").arg(e.getName()).arg(e.getClass());
    // Every value sits at a fixed place in the list, so a mismatch is found by its position.
    // Doubles are printed to 12 significant digits: 12.34567 and its rounded form 12.346 stay
    // different, while noise in the last bits does not count. A value left out of this list is not
    // compared by the tests that use it.
    return {c.displayMode,
            QString::number(c.eDisplayMode),
            QString::number(c.activeSchemaTab),
            c.activeElevationSchema.getName(),
            QString::number(c.activeElevationSchemaID),
            QString::number(c.activeElevationStart, 'g', 12),
            QString::number(c.activeElevationRange, 'g', 12),
            QString::number(c.activeElevationSchema.getRangeValue(), 'g', 12),
            c.activeIntensitySchema.getName(),
            QString::number(c.activeIntensitySchemaID),
            QString::number(c.activeIntensityStart, 'g', 12),
            QString::number(c.activeIntensityRange, 'g', 12),
            QString::number(c.smoothElevColors),
            QString::number(c.smoothIntenColors),
            QString::number(c.suwakValue),
            QString::number(c.pointSizeMode),
            QString::number(c.applyPtSizeToCrossProfile),
            QString::number(c.cloudBrightness),
            QString::number(c.footprintMode),
            QString::number(c.footprintPixels),
            QString::number(c.footprintMeters, 'g', 12),
            QString::number(c.markerDisplayMode),
            QString::number(c.markerPixels),
            QString::number(c.markerMeters, 'g', 12),
            names(c.histoColors),
            names(c.intenColors),
            classes.join(',')};
}

struct StartupCase {
    const char* name;
    // Called on a configuration that already holds the defaults, so a case sets only what it wants
    // different.
    std::function<void(DisplayConfig&)> set;
};

const StartupCase kStartupCases[] = {
    {"Defaults", [](DisplayConfig&) {}},
    {"MixAndAZeroSpan", [](DisplayConfig& c) {
         // "Mix" is not among the four items of the mode box, the spans 0 and -4 lie under the
         // controls' minimum of 0.001, and page 7 does not exist among the three tabs.
         c.displayMode = "Mix";
         c.eDisplayMode = dmMix;
         c.activeElevationRange = 0.0;
         c.activeIntensityRange = -4;
         c.activeSchemaTab = 7;
     }},
    {"ClassificationWithItsSchemesAndRounding", [](DisplayConfig& c) {
         // The names are real items of the two scheme boxes. The start 12.34567 has more than the
         // three decimals the field holds, so it becomes 12.346, and -2e8 lies under the field's
         // minimum of -1e7.
         c.displayMode = "Classification";
         c.activeElevationSchema = elevationColorSchema("Mountain/Sea", 0, 1);
         c.activeIntensitySchema = intensityColorSchema("Rainbow", 0, 1);
         c.activeElevationStart = 12.34567;
         c.activeIntensityStart = -2e8;
         c.smoothElevColors = true;
     }},
    {"UnknownNamesAndSizesOutsideTheControls", [](DisplayConfig& c) {
         // Neither scheme name is an item of its box. The sizes miss their controls on both sides:
         // 900 against a maximum of 250, 0 against a minimum of 1, 123.456 against 99.99, 140
         // against 99 and -5 below zero. The modes are cast from numbers, as a damaged or foreign
         // configuration could supply them.
         c.displayMode = "Intensity";
         c.activeElevationSchema = elevationColorSchema("Rainbow 0-100", 0, 1);
         c.activeIntensitySchema = intensityColorSchema("Sepia", 0, 1);
         c.footprintMode = FootPrintDisplayMode(5);
         c.markerDisplayMode = MarkerDisplayMode(-3);
         c.markerPixels = 900;
         c.footprintPixels = 0;
         c.markerMeters = 0.0;
         c.footprintMeters = 123.456;
         c.pointSizeMode = CloudPointSizeMode(7);
         c.applyPtSizeToCrossProfile = 2;
         c.suwakValue = 140;
         c.cloudBrightness = -5;
     }},
};

// The fixture holds no state; each case builds its own DialogStage in the test body, after which
// the parameter changes the configuration.
class BuiltAndSaved : public ::testing::TestWithParam<StartupCase> {};

} // namespace

TEST(ViewOptionsDialog, ControlsHoldTheirItemsRangesAndSteps)
{
    DialogStage s;
    auto dialog = s.make();
    ViewOptionsForm& f = dialog->form();
    EXPECT_EQ(dialog->windowTitle(), "View Options");
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowContextHelpButtonHint);
    // The order matters as well as the texts: other tests, and the stored scheme IDs, use these
    // positions, so "Rainbow" is elevation scheme 2 but intensity scheme 1.
    EXPECT_EQ(comboItems(f.cbActiveDisplayMode), QStringList({"RGB", "Elevation", "Intensity", "Classification"}));
    EXPECT_EQ(comboItems(f.ElevationScheme), QStringList({"Land/Topo", "Mountain/Sea", "Rainbow"}));
    EXPECT_EQ(comboItems(f.IntensityScheme), QStringList({"Grayscale", "Rainbow"}));
    EXPECT_EQ(comboItems(f.comboBox), QStringList({"Pixels", "Meters"}));
    EXPECT_EQ(comboItems(f.comboBox_2), QStringList({"Pixels", "Meters"}));
    ASSERT_EQ(f.tabWidget->count(), 3);
    EXPECT_EQ(f.tabWidget->tabText(0), "Elevation");
    EXPECT_EQ(f.tabWidget->widget(2), f.tabClass);

    struct DoubleRange { QDoubleSpinBox* box; double lo, hi, step; int decimals; };
    // The first element names its type so that the list's type can be deduced for the others. A
    // span starts at 0.001, the smallest step that three decimals can show, so no span of zero can
    // be entered.
    for (const DoubleRange& r : {DoubleRange{f.ElevationStart, -1e7, 1e7, 1, 3}, {f.ElevationRange, 0.001, 1e7, 1, 3},
                                 {f.intensityStart, -1e7, 1e7, 1, 3}, {f.intensityRange, 0.001, 1e7, 1, 3},
                                 {f.doubleSpinBoxFootprintMeters, 0.01, 99.99, 0.1, 2},
                                 {f.doubleSpinBoxMarkerMeters, 0.01, 99.99, 0.1, 2}}) {
        // Adds the box's object name to any failure inside the loop, where the line number alone
        // would not tell which box it was.
        SCOPED_TRACE(r.box->objectName().toStdString());
        EXPECT_EQ(r.box->minimum(), r.lo);
        EXPECT_EQ(r.box->maximum(), r.hi);
        EXPECT_EQ(r.box->singleStep(), r.step);
        EXPECT_EQ(r.box->decimals(), r.decimals);
    }
    for (QSpinBox* box : {f.spinBoxFootprintPixels, f.spinBoxMarkerPixels}) {
        EXPECT_EQ(box->minimum(), 1);
        EXPECT_EQ(box->maximum(), 250);
        EXPECT_EQ(box->singleStep(), 5);
    }
    EXPECT_EQ(f.suwak->maximum(), 99);
    EXPECT_EQ(f.brightSlider->maximum(), 100);
    // The dialog has not been shown, so isVisible() would be false for every control. isHidden()
    // is true only for those hidden on purpose, which is what has to be checked.
    for (QWidget* hidden : std::initializer_list<QWidget*>{f.pbMarkerSymbol, f.pbOriginSymbol, f.labelMarkerSymbol,
                                                            f.labelOriginSymbol})
        EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
    for (auto button : {QDialogButtonBox::Ok, QDialogButtonBox::Cancel, QDialogButtonBox::Apply})
        EXPECT_NE(f.buttonBox->button(button), nullptr);

    QTableWidget* t = f.tableClassColors;
    QStringList headers;
    for (int c = 0; c < t->columnCount(); ++c)
        headers << t->horizontalHeaderItem(c)->text();
    EXPECT_EQ(headers, QStringList({"Name", "Class No", "Color", "Visible"}));
    EXPECT_EQ(QList<int>({t->columnWidth(0), t->columnWidth(1), t->columnWidth(2), t->columnWidth(3)}),
              QList<int>({100, 60, 100, 50}));
    EXPECT_NE(qobject_cast<ItemDelegateClass*>(t->itemDelegate()), nullptr);
    // With this policy Qt shows no menu of its own but emits a signal with the position, which
    // leaves the menu to the dialog.
    EXPECT_EQ(t->contextMenuPolicy(), Qt::CustomContextMenu);
}

// Building the dialog and saving at once, as the window's start-up would with it, leaves
// the configuration and the display settings' tables as the start-up pass leaves them.
TEST_P(BuiltAndSaved, AsTheStartupPass)
{
    DialogStage s;
    GetParam().set(appstate.config);
    // Copied after the case has changed the configuration and before the dialog exists, so both
    // passes start from the same values. The start-up pass works on this copy and on settings of
    // its own, and cannot affect what the dialog then reads.
    DisplayConfig expected = appstate.config;
    Settings::DisplaySettings startupSettings(0, 100);
    RecordingNotifier notifier;
    ViewOptionsStartup::run(expected, startupSettings, s.conf(), notifier);

    auto dialog = s.make();
    dialog->saveConfig();

    // Compared as lists of text, so a difference in clamping, rounding or the fallback for an
    // unknown name between the two ways appears as a differing element.
    EXPECT_EQ(shownValues(appstate.config), shownValues(expected));
    EXPECT_TRUE(s.dialogs.messages.isEmpty()) << s.dialogs.messages.join("\n").toStdString();
    EXPECT_TRUE(notifier.messages.isEmpty());
    // The tables are read under their lock. Declared last, it is released first, before the dialog
    // and the stage are destroyed.
    QReadLocker read(&s.settings->tablesLock());
    EXPECT_EQ(s.settings->getHistoEntries().size(), startupSettings.getHistoEntries().size());
    EXPECT_EQ(s.settings->getIntensitEntries().size(), startupSettings.getIntensitEntries().size());
    EXPECT_EQ(s.settings->getClassColorEntries().size(), 32);
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// and underscores only.
INSTANTIATE_TEST_SUITE_P(All, BuiltAndSaved, ::testing::ValuesIn(kStartupCases),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(ViewOptionsDialog, TheConfigurationMakesTheRoundTripThroughTheForm)
{
    DialogStage s;
    // A reference and not a copy: what is set here is what the dialog reads, and after
    // saveConfig() the same name shows what was stored.
    DisplayConfig& c = appstate.config;
    c.displayMode = "Elevation";
    c.activeElevationSchema = elevationColorSchema("Rainbow", 0, 1);
    c.activeElevationStart = 101.25;
    c.activeElevationRange = 55.5;
    c.activeIntensityStart = 3;
    c.activeIntensityRange = 250;
    c.smoothIntenColors = true;
    c.suwakValue = 17;
    c.pointSizeMode = cpAutoSize;
    c.applyPtSizeToCrossProfile = 1;
    c.cloudBrightness = 64;
    c.footprintMode = fpdMetersSize;
    c.footprintMeters = 2.5;
    c.markerDisplayMode = mrkdPixelsSize;
    c.markerPixels = 21;
    c.trajectoryLine = rgb8(255, 0, 16);
    c.mixSet = "kept"; // a value the dialog does not show

    auto dialog = s.make();
    ViewOptionsForm& f = dialog->form();
    EXPECT_EQ(f.cbActiveDisplayMode->currentText(), "Elevation");
    EXPECT_EQ(f.tabWidget->currentIndex(), 0);
    // The scheme is found by its name in the box, whose third item is "Rainbow", hence index 2.
    EXPECT_EQ(f.ElevationScheme->currentIndex(), 2);
    EXPECT_EQ(f.ElevationStart->value(), 101.25);
    EXPECT_EQ(f.ElevationRange->value(), 55.5);
    EXPECT_EQ(f.intensityRange->value(), 250.0);
    EXPECT_TRUE(f.cbSmoothInten->isChecked());
    EXPECT_EQ(f.suwak->value(), 17);
    EXPECT_TRUE(f.radioAuto->isChecked());
    EXPECT_TRUE(f.checkUseInCrossProfile->isChecked());
    EXPECT_EQ(f.brightSlider->value(), 64);
    EXPECT_EQ(f.comboBox->currentIndex(), 1);
    EXPECT_TRUE(f.spinBoxFootprintPixels->isHidden()) << "metres: the pixel size is hidden";
    EXPECT_FALSE(f.doubleSpinBoxFootprintMeters->isHidden());
    EXPECT_FALSE(f.spinBoxMarkerPixels->isHidden());
    EXPECT_TRUE(f.label_MarkerMeters->isHidden());
    // The button shows its colour through its style sheet, in hexadecimal: 255, 0 and 16 become
    // ff, 00 and 10.
    EXPECT_EQ(f.pbColorTrajectory->styleSheet(), "background-color: #ff0010");
    EXPECT_EQ(f.spinBoxMarkerPixels->value(), 21);

    // Selecting the mode by its text also moves the tabs, so a test that needs a certain page must
    // set the mode before it chooses the page.
    f.cbActiveDisplayMode->setCurrentText("Classification");
    EXPECT_EQ(f.tabWidget->currentIndex(), 2) << "the mode's page";
    f.ElevationStart->setValue(-7.125);
    // Checking one radio button clears the other, so no separate step is needed to leave the
    // automatic size.
    f.radioFixed->setChecked(true);
    f.checkUseInCrossProfile->setChecked(false);
    // Index 1 is "Meters"; choosing it swaps which of the marker's two size fields is shown, as
    // the next line checks.
    f.comboBox_2->setCurrentIndex(1);
    EXPECT_TRUE(f.spinBoxMarkerPixels->isHidden());
    f.doubleSpinBoxMarkerMeters->setValue(4.25);
    s.dialogs.colors << QColor(10, 20, 30);
    f.pbColorFootprint->click();
    EXPECT_EQ(s.dialogs.asked.last(), "color:#ffffffff:0") << "the colour dialog starts at white";
    EXPECT_EQ(f.pbColorFootprint->styleSheet(), "background-color: #0a141e");
    // A default QColor is invalid, which is how Qt's colour dialog reports Cancel. The dialog has
    // to test for that, or the button would turn black.
    s.dialogs.colors << QColor(); // cancelled: the trajectory colour stays
    f.pbColorTrajectory->click();
    // The edits above reach appstate.config only here; the expectations below read it through c.
    dialog->saveConfig();

    EXPECT_EQ(c.displayMode, "Classification");
    EXPECT_EQ(c.eDisplayMode, dmClassification);
    EXPECT_EQ(c.activeSchemaTab, 2);
    EXPECT_EQ(c.activeElevationStart, -7.125);
    // The start value is stored twice, in the configuration itself and inside the active scheme,
    // and both must agree after saving.
    EXPECT_EQ(c.activeElevationSchema.getStartValue(), -7.125);
    EXPECT_EQ(c.activeElevationSchema.getName(), "Rainbow");
    EXPECT_EQ(c.activeElevationSchemaID, 2);
    EXPECT_EQ(c.pointSizeMode, cpFixedSize);
    EXPECT_EQ(c.applyPtSizeToCrossProfile, 0);
    EXPECT_EQ(c.markerDisplayMode, mrkdMetersSize);
    EXPECT_EQ(c.markerMeters, 4.25);
    EXPECT_EQ(rgb(c.footprintLine), "10 20 30");
    EXPECT_EQ(rgb(c.trajectoryLine), "255 0 16");
    EXPECT_EQ(c.mixSet, "kept");

    // A second dialog shows what the first one stored.
    auto again = s.make();
    EXPECT_EQ(again->form().cbActiveDisplayMode->currentText(), "Classification");
    EXPECT_EQ(again->form().ElevationStart->value(), -7.125);
    EXPECT_EQ(again->form().doubleSpinBoxMarkerMeters->value(), 4.25);
    EXPECT_EQ(again->form().pbColorFootprint->styleSheet(), "background-color: #0a141e");
    EXPECT_TRUE(again->form().radioFixed->isChecked());
}

TEST(ViewOptionsDialog, ChoosingASchemeReadsItsFileOnceIntoTheTables)
{
    DialogStage s;
    // The configured scheme is read once while the dialog is built: a missing file is told once.
    QFile::remove(s.conf() + "rainbow.cls");
    // The returned dialog is destroyed at the end of this statement; only what its constructor
    // reads and reports matters here.
    s.make();
    EXPECT_EQ(s.dialogs.messages, QStringList({"Configuration error|Unable to open file:\n" + s.conf() + "rainbow.cls"}));
    s.dialogs.messages.clear();
    QFile::copy(kShipped + "rainbow.cls", s.conf() + "rainbow.cls");
    auto dialog = s.make();
    ViewOptionsForm& f = dialog->form();
    EXPECT_EQ(dialog->workingConfig().activeElevationSchema.getName(), "Rainbow") << "the defaults' scheme";
    // Taken before the scheme changes, so that a table left unfilled by the switch can be told
    // from one that was refilled.
    const int rainbowSize = dialog->workingConfig().histoColors.size();

    // A combo box signals only a real change of index. The box stands at 2, the default "Rainbow",
    // so going to 1 makes the dialog read the other file.
    f.ElevationScheme->setCurrentIndex(1);
    EXPECT_EQ(dialog->workingConfig().activeElevationSchemaID, 1);
    {
        // The block ends the read lock before the next scheme is chosen. Held any longer, it would
        // make a writer on this same thread wait for it forever.
        QReadLocker read(&s.settings->tablesLock());
        EXPECT_EQ(s.settings->getHistoEntries().size(), 9);
        EXPECT_NE(s.settings->getHistoEntries().size(), rainbowSize);
    }
    EXPECT_EQ(dialog->workingConfig().histoColors.size(), 9);

    // Both kinds name their file by one rule: "Rainbow" is rainbow.cls.
    f.IntensityScheme->setCurrentIndex(1);
    // The working configuration is filled as soon as a scheme is chosen, without any saving.
    EXPECT_EQ(dialog->workingConfig().intenColors.size(), 7);
    EXPECT_TRUE(s.dialogs.messages.isEmpty()) << s.dialogs.messages.join("\n").toStdString();

    // A missing elevation scheme is told and the tables keep what they held; a missing
    // intensity scheme empties them.
    QFile::remove(s.conf() + "land_topo.cls");
    QFile::remove(s.conf() + "grayscale.cls");
    // Both boxes stand at 1 by now, so index 0 is a change for each and causes a reading attempt.
    // The messages come in the order of these two lines.
    f.ElevationScheme->setCurrentIndex(0);
    f.IntensityScheme->setCurrentIndex(0);
    EXPECT_EQ(s.dialogs.messages,
              QStringList({"Configuration error|Unable to open file:\n" + s.conf() + "land_topo.cls",
                           "Error...|Unable to load intensity colors from " + s.conf() + "grayscale.cls"}));
    QReadLocker read(&s.settings->tablesLock());
    EXPECT_EQ(s.settings->getHistoEntries().size(), 9);
    EXPECT_EQ(s.settings->getIntensitEntries().size(), 0);
}

TEST(ViewOptionsDialog, TheClassTableShowsTheSchemeAndItsBoxesToggle)
{
    DialogStage s;
    auto dialog = s.make();
    // The class page must be in front and the dialog shown, because the clicks below need cells
    // that are laid out and visible.
    dialog->form().tabWidget->setCurrentIndex(2);
    dialog->show();
    QTableWidget* t = dialog->form().tableClassColors;
    ASSERT_EQ(t->rowCount(), 32);
    EXPECT_EQ(t->item(2, 0)->text(), "Ground");
    EXPECT_EQ(t->item(2, 1)->text(), "2");
    EXPECT_EQ(t->item(2, 2)->text(), "166 112 60");
    EXPECT_EQ(t->item(2, 2)->background().color(), QColor(166, 112, 60));
    EXPECT_EQ(t->item(2, 3)->text(), "V");
    // Compared as a whole, so the cell is neither editable nor selectable: the "V" cannot be typed
    // over, and only the check state can change.
    EXPECT_EQ(t->item(2, 3)->flags(), Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    EXPECT_EQ(t->item(2, 3)->checkState(), Qt::Checked);

    // A click in the middle of the cell hits the centred box; Space toggles the current one.
    t->scrollToItem(t->item(2, 3));
    const QPoint centre = t->visualItemRect(t->item(2, 3)).center();
    // Item views receive mouse events on their viewport, and visualItemRect() uses the viewport's
    // coordinates, so the click goes there and not to the table.
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, centre);
    EXPECT_EQ(t->item(2, 3)->checkState(), Qt::Unchecked);
    const QRect cell = t->visualItemRect(t->item(2, 3));
    // One pixel inside the left edge and at the same height: within the cell but beside the
    // centred box, so the state must stay as the first click left it.
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 1, cell.center().y()));
    EXPECT_EQ(t->item(2, 3)->checkState(), Qt::Unchecked) << "outside the box: nothing";
    // Space acts on the current cell, so it is moved first; the key goes to the table itself,
    // which handles the keyboard.
    t->setCurrentCell(4, 3);
    QTest::keyClick(t, Qt::Key_Space);
    EXPECT_EQ(t->item(4, 3)->checkState(), Qt::Unchecked);

    // The context menu: invert, all, none.
    dialog->showContextMenuCLASS(QPoint(5, 5));
    // The menu is found by its object name while it is still open, so the call above must return
    // without waiting for a choice.
    auto* menu = dialog->findChild<QMenu*>("classTableMenu");
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << a->text();
    EXPECT_EQ(texts, QStringList({"Select all", "Select none", "Invert selection"}));
    // Collects the checked rows anew at each call, in ascending order, so the lists can be
    // compared directly.
    auto checked = [&] {
        QList<int> rows;
        for (int r = 0; r < t->rowCount(); ++r)
            if (t->item(r, 3)->checkState() == Qt::Checked)
                rows << r;
        return rows;
    };
    // Before this only rows 2 and 4 are unchecked, from the click and the Space key, so inverting
    // leaves exactly those two checked.
    menu->actions()[2]->trigger();
    EXPECT_EQ(checked(), QList<int>({2, 4}));
    menu->actions()[0]->trigger();
    EXPECT_EQ(checked().size(), 32);
    menu->actions()[1]->trigger();
    EXPECT_TRUE(checked().isEmpty());
    menu->close();

    // Class entries are always shown: the boxes change no class.
    QReadLocker read(&s.settings->tablesLock());
    EXPECT_EQ(s.settings->getClassColorEntries().size(), 32);
    EXPECT_TRUE(s.settings->getClassColorEntries().data()[2].getVisible());
}

TEST(ViewOptionsDialog, OkStoresTheFormAndWritesTheEditedClassTable)
{
    DialogStage s;
    auto dialog = s.make();
    ViewOptionsForm& f = dialog->form();
    QTableWidget* t = f.tableClassColors;
    // These edits go to the table's items directly, without a cell editor; they reach the class
    // entries and the file only through OK.
    t->item(3, 0)->setText("Low vegetation");
    t->item(3, 1)->setText("13");
    s.dialogs.colors << QColor(1, 2, 3);
    // The handler is called directly with row and column, as a double click on the cell would; it
    // takes the queued colour and writes both the text and the background.
    dialog->cellDblClick(2, 2);
    EXPECT_EQ(t->item(2, 2)->text(), "1 2 3");
    EXPECT_EQ(t->item(2, 2)->background().color(), QColor(1, 2, 3));
    s.dialogs.colors << QColor(); // cancelled: the colour stays
    dialog->cellDblClick(4, 2);
    EXPECT_EQ(t->item(4, 2)->text(), "60 179 113");
    dialog->cellDblClick(4, 0);
    EXPECT_EQ(s.dialogs.asked.filter("color:").size(), 2) << "only the colour column asks";
    // Row 5 must come back out with the colour it had, 0 120 0, because two numbers cannot make a
    // colour.
    t->item(5, 2)->setText("9 9"); // fewer than three numbers: the entry keeps its colour
    f.suwak->setValue(33);

    f.buttonBox->button(QDialogButtonBox::Ok)->click();

    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(appstate.config.suwakValue, 33);
    // The file has no heading, so the line's index is the table's row.
    const QList<QByteArray> lines = fileBytes(s.conf() + "classcolors.cls").split('\n');
    ASSERT_GE(lines.size(), 32);
    // The fields are separated by spaces: name, class number, red, green, blue, the "V" mark and a
    // last number. A space in a name would shift them, so "Low vegetation" is written with an
    // underscore, while the configuration keeps the space.
    EXPECT_EQ(lines[2], "Ground 2 1 2 3 V 0");
    EXPECT_EQ(lines[3], "Low_vegetation 13 144 238 144 V 0");
    EXPECT_EQ(lines[5], "High_Vegetation 5 0 120 0 V 0");
    QReadLocker read(&s.settings->tablesLock());
    const classificationColorEntries& shown = s.settings->getClassColorEntries();
    // OK also fills the shared display settings, so the edited colour and class number are there
    // without the file being read again.
    EXPECT_EQ(rgb(shown.data()[2].getColor()), "1 2 3");
    EXPECT_EQ(shown.data()[3].getClass(), 13);
    EXPECT_EQ(appstate.config.classColors.data()[3].getName(), "Low vegetation");
    // OK asks the host for no redraw of its own; of the two buttons only Apply does so.
    EXPECT_TRUE(s.redraws.isEmpty());
}

TEST(ViewOptionsDialog, ApplyStoresAndRedrawsAndCancelLeavesTheConfiguration)
{
    DialogStage s;
    // Read before the first dialog, so the comparison at the end covers Apply on an unedited table
    // as well as Cancel on an edited one.
    const QByteArray scheme = fileBytes(s.conf() + "classcolors.cls");
    {
        auto dialog = s.make();
        dialog->show();
        dialog->form().brightSlider->setValue(80);
        dialog->form().buttonBox->button(QDialogButtonBox::Apply)->click();
        EXPECT_EQ(appstate.config.cloudBrightness, 80);
        // Apply first asks for a redraw of the views with a rebuild and then for the cross
        // profile, in that order and once each.
        EXPECT_EQ(s.redraws, QStringList({"apply:1", "cross"}));
        EXPECT_TRUE(dialog->isVisible()) << "Apply keeps the dialog open";
    }
    s.redraws.clear();
    // A copy and not a reference; otherwise the check after Cancel would compare the configuration
    // with itself.
    const DisplayConfig before = appstate.config;
    auto dialog = s.make();
    dialog->form().brightSlider->setValue(5);
    dialog->form().cbActiveDisplayMode->setCurrentText("Intensity");
    // An edit of the class table is made too, so that Cancel is seen to drop it from the
    // configuration and from the scheme file alike.
    dialog->form().tableClassColors->item(0, 0)->setText("Renamed");
    dialog->form().buttonBox->button(QDialogButtonBox::Cancel)->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_EQ(shownValues(appstate.config), shownValues(before));
    EXPECT_EQ(fileBytes(s.conf() + "classcolors.cls"), scheme);
    EXPECT_TRUE(s.redraws.isEmpty());
}

TEST(ViewOptionsDialog, ClassSchemesAreLoadedAndSavedThroughTheFileDialogs)
{
    DialogStage s;
    const QString other = s.dir.filePath("two.cls");
    ASSERT_TRUE(writeBytes(other, "Ground 2 10 20 30 X 0\nWater 9 0 0 255 V 0\n"));
    auto dialog = s.make();
    QTableWidget* t = dialog->form().tableClassColors;
    // With nothing queued the scripted file dialog acts as cancelled, which must leave the 32
    // classes in place.
    dialog->form().loadClassColorScheme->click(); // cancelled: nothing changes
    EXPECT_EQ(t->rowCount(), 32);
    s.dialogs.files << other;
    dialog->form().loadClassColorScheme->click();
    ASSERT_EQ(t->rowCount(), 2);
    EXPECT_EQ(t->item(1, 1)->text(), "9");
    EXPECT_EQ(t->item(0, 3)->checkState(), Qt::Checked) << "a class marked X is still shown";
    // The file lies outside the table of shipped names, so it is kept with its full path.
    EXPECT_EQ(dialog->workingConfig().colorSchemeFile, other);
    {
        QReadLocker read(&s.settings->tablesLock());
        EXPECT_EQ(s.settings->getClassColorEntries().size(), 2) << "loading fills the display settings at once";
    }

    // Saving writes the table as shown, class numbers in the index field, every class "V".
    t->item(1, 0)->setText("Deep water");
    const QString saved = s.dir.filePath("saved.cls");
    s.dialogs.files << saved;
    dialog->form().saveClassColorScheme->click();
    // Compared byte for byte: the space in "Deep water" has become an underscore, the "X" read for
    // Ground is written as "V", and the last line ends with a newline.
    EXPECT_EQ(fileBytes(saved), "Ground 2 10 20 30 V 0\nDeep_water 9 0 0 255 V 0\n");
    // A successful save changes the application's configuration at once, without OK or Apply.
    EXPECT_EQ(appstate.config.colorSchemeFile, saved);

    // A file that cannot be written is told, naming it, and is not taken as the scheme.
    const QString unwritable = s.dir.filePath("no/such/folder/x.cls");
    s.dialogs.files << unwritable;
    dialog->form().saveClassColorScheme->click();
    ASSERT_EQ(s.dialogs.messages.size(), 1);
    EXPECT_TRUE(s.dialogs.messages[0].contains(unwritable)) << s.dialogs.messages[0].toStdString();
    // The name of the last file that was really written stays, so the configuration never points
    // to one that could not be created.
    EXPECT_EQ(appstate.config.colorSchemeFile, saved);
}

// A class table file loaded over edits of the table neither applied nor saved asks the
// project's question first, naming them: No keeps the edits, Yes loads. A table as it was
// shown, applied or saved loads unasked.
TEST(ViewOptionsDialog, AClassTableLoadedOverEditsAsksFirstAndNoKeepsThem)
{
    DialogStage s;
    RecordingDiscardAsker project;
    // The project keeps a plain pointer to this local object, so it has to be cleared again before
    // the test ends.
    appstate.project.setAsker(&project);
    const QString other = s.dir.filePath("two.cls");
    ASSERT_TRUE(writeBytes(other, "Ground 2 10 20 30 V 0\nWater 9 0 0 255 V 0\n"));
    auto dialog = s.make();
    QTableWidget* t = dialog->form().tableClassColors;
    t->item(1, 0)->setText("Low vegetation (mine)");
    s.dialogs.files << other;
    dialog->form().loadClassColorScheme->click();
    ASSERT_EQ(project.asked.size(), 1);
    // The question must name what would be lost and end with the action asked about, so its
    // beginning and its end are checked apart.
    EXPECT_TRUE(project.asked[0].contains("The class table has been edited")) << project.asked[0].toStdString();
    EXPECT_TRUE(project.asked[0].endsWith("Do you want to load the class table without update?"));
    EXPECT_EQ(t->rowCount(), 32) << "No keeps the table";
    EXPECT_EQ(t->item(1, 0)->text(), "Low vegetation (mine)");

    // Saved to a file of its own: nothing is lost, nothing asked.
    s.dialogs.files << s.dir.filePath("mine.cls");
    dialog->form().saveClassColorScheme->click();
    s.dialogs.files << other;
    dialog->form().loadClassColorScheme->click();
    // The count is still one from the first load: saving made the table count as kept, even though
    // it differs from the file the dialog started with.
    EXPECT_EQ(project.asked.size(), 1);
    EXPECT_EQ(t->rowCount(), 2);

    // Edited again, Yes loads over it.
    t->item(0, 0)->setText("Bare earth");
    // The asker has answered No so far; from here on it answers Yes, so the load replaces the
    // edited name with the one in the file.
    project.yes = true;
    s.dialogs.files << other;
    dialog->form().loadClassColorScheme->click();
    EXPECT_EQ(project.asked.size(), 2);
    EXPECT_EQ(t->item(0, 0)->text(), "Ground");
    appstate.project.setAsker(nullptr);
}

TEST(ViewOptionsDialog, AutoScaleTakesTheCloudsRangesOrSaysWhyNot)
{
    DialogStage s;
    auto dialog = s.make();
    ViewOptionsForm& f = dialog->form();
    // Kept to show that a failed autoscale leaves the field as it was and does not write a zero.
    const double start = f.ElevationStart->value();
    f.autoScaleElevationButton->click();
    f.autoScaleIntensityButton->click();
    ASSERT_EQ(s.dialogs.messages.size(), 2);
    EXPECT_TRUE(s.dialogs.messages[0].startsWith("Unable to auto scale|"));
    EXPECT_TRUE(s.dialogs.messages[1].contains("intensity"));
    EXPECT_EQ(f.ElevationStart->value(), start);

    FakeFileFactory files;
    // Declared after the factory it points to, so it is destroyed first and the factory is never
    // installed when it no longer exists.
    ScopedFileFactory installed(&files);
    files.cloudData["/a.las"] = FakeCloudData{{}, 12.5, 40.0, true, 5.0f, 300.0f, {}, 10};
    files.cloudData["/b.las"] = FakeCloudData{{}, -3.0, 20.0, true, 1.0f, 90.0f, {}, 10};
    appstate.LASfiles.Add(new ListEntry("/a.las"));
    appstate.LASfiles.Add(new ListEntry("/b.las"));
    f.autoScaleElevationButton->click();
    f.autoScaleIntensityButton->click();
    EXPECT_EQ(s.dialogs.messages.size(), 2);
    // The range spans all clouds: the lowest start of 12.5 and -3 is -3, the highest end of 40 and
    // 20 is 40, so the span is 40 - (-3) = 43. For intensity it is 1 to 300, a span of 299.
    EXPECT_EQ(f.ElevationStart->value(), -3.0);
    EXPECT_EQ(f.ElevationRange->value(), 43.0);
    EXPECT_EQ(f.intensityStart->value(), 1.0);
    EXPECT_EQ(f.intensityRange->value(), 299.0);
    // Autoscale fills only the form; the configuration takes the new ranges with this call.
    dialog->saveConfig();
    EXPECT_EQ(appstate.config.activeElevationRange, 43.0);
    EXPECT_EQ(appstate.config.activeIntensityStart, 1.0);
}

// The class table's "Class No" cell typed in the desktop's own form: a class the scheme file
// can hold (0 to 255) reaches the table and its file as its plain number; any other text is
// refused at the cell, which keeps its editor open and its class (it was "abc" 0, "3.5" 3,
// Arabic-Indic digits 0, written into the class table and its file).
namespace {

struct TypedClass {
    const char* name;
    QLocale locale;
    // Spelled as UTF-8 so that digits of other scripts can be typed; the test converts it with
    // fromUtf8 before use.
    const char* text; // UTF-8
    const char* cell; // the cell and the file's class after the edit; nullptr: refused
    const char* why;
};

// 255 and 256 lie on either side of the largest class. The German "1.000" is refused because the
// point could be a decimal point, giving 1, or a thousands separator, giving 1000, and guessing
// would store the wrong class.
const TypedClass kTypedClasses[] = {
    {"Plain", QLocale(QLocale::English, QLocale::UnitedStates), "13", "13", ""},
    {"ArabicIndicDigits", QLocale(QLocale::Arabic, QLocale::Egypt), "\u0661\u0663", "13", ""},
    {"JapaneseFullWidth", QLocale(QLocale::Japanese, QLocale::Japan), "\uff11\uff13", "13", ""},
    {"Largest", QLocale(QLocale::Polish, QLocale::Poland), "255", "255", ""},
    {"Word", QLocale(QLocale::English, QLocale::UnitedStates), "abc", nullptr, "is not a number"},
    {"Fraction", QLocale(QLocale::English, QLocale::UnitedStates), "3.5", nullptr, "is not a whole number"},
    {"BeyondTheFile", QLocale(QLocale::French, QLocale::France), "256", nullptr,
     "is out of range: the value lies from 0 to 255"},
    {"Negative", QLocale(QLocale::French, QLocale::France), "-1", nullptr, "is out of range"},
    {"TwoWaysGerman", QLocale(QLocale::German, QLocale::Germany), "1.000", nullptr, "is read two ways"},
};

class ClassNumberCell : public ::testing::TestWithParam<TypedClass> {};

} // namespace

TEST_P(ClassNumberCell, TakesAClassTheFileHoldsOrRefusesAtTheCell)
{
    const TypedClass& c = GetParam();
    // The locale is set before the dialog is built and, being declared earlier, is put back only
    // after the dialog is gone, so the cell's editor works under one locale throughout.
    const vxtest::UsersQLocale users(c.locale);
    DialogStage s;
    auto dialog = s.make();
    dialog->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    QTableWidget* t = dialog->form().tableClassColors;
    // A tab page's parent is the stack inside the QTabWidget, so the tab widget is the page's
    // grandparent. Walking up from the table tests this at each level and would bring outer tabs
    // to the front as well.
    for (QWidget* w = t; w; w = w->parentWidget()) // the table's page shown
        if (auto* pages = qobject_cast<QTabWidget*>(w->parentWidget() ? w->parentWidget()->parentWidget() : nullptr))
            pages->setCurrentWidget(w);
    ASSERT_TRUE(QTest::qWaitFor([&] { return t->isVisible(); }, 10000));
    ASSERT_EQ(t->item(3, 1)->text(), "3");
    // The cell's editor exists only while editing, so it has to be opened before it can be found
    // by its object name.
    t->editItem(t->item(3, 1));
    auto* cell = t->findChild<QLineEdit*>("typedNumberEditor");
    ASSERT_TRUE(cell);
    cell->setFocus(Qt::OtherFocusReason);
    // Selects the old "3" so that the typed text replaces it; otherwise typing 13 would be added
    // to what is there.
    QTest::keyClick(cell, Qt::Key_A, Qt::ControlModifier);
    const QString typed = QString::fromUtf8(c.text);
    vxtest::typeText(cell, typed);
    QTest::keyClick(cell, Qt::Key_Return);
    if (c.cell) {
        // The test waits for the text because the editor may hand its value over only when the
        // event loop runs.
        EXPECT_TRUE(QTest::qWaitFor([&] { return t->item(3, 1)->text() == c.cell; }, 10000)) << t->item(3, 1)->text().toStdString();
    } else {
        EXPECT_TRUE(cell->isVisible()) << "Enter on text that is no class leaves the editor open";
        EXPECT_TRUE(NumberFieldMark::isRefused(cell));
        // The tooltip repeats the typed text in curly quotes as it was entered, followed by the
        // reason, so the user sees what was refused and why.
        EXPECT_TRUE(cell->toolTip().contains(QString("\u201c%1\u201d %2").arg(typed, QString::fromUtf8(c.why))))
            << cell->toolTip().toStdString();
        t->setFocus(); // the editor left: the cell keeps its class
        EXPECT_EQ(t->item(3, 1)->text(), "3");
    }
    dialog->form().buttonBox->button(QDialogButtonBox::Ok)->click();
    const QList<QByteArray> lines = fileBytes(s.conf() + "classcolors.cls").split('\n');
    ASSERT_GE(lines.size(), 4);
    // Field 1 of the line is the class number. An accepted text is written with plain digits, so
    // both non-Latin forms of 13 end as "13"; a refused one leaves the 3 that was there.
    EXPECT_EQ(lines[3].split(' ').value(1), c.cell ? c.cell : "3") << lines[3].toStdString();
}

INSTANTIATE_TEST_SUITE_P(Desktops, ClassNumberCell, ::testing::ValuesIn(kTypedClasses),
                         [](const auto& i) { return std::string(i.param.name); });

// A scheme file's line whose class is none the file can hold is left out, and said: never
// class 0 or a class of its own.
TEST(ViewOptionsStartup, ClassesThatAreNoNumberAreLeftOutAndSaid)
{
    DialogStage s;
    {
        // The inner block closes the file, so its text is on disk before readClassScheme opens it.
        QFile f(s.conf() + "classcolors.cls");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // Four of the six lines have no usable class: a word, a fraction, 256, which is one past
        // the limit, and a number of twenty digits that overflows even 64 bits. The valid lines
        // stand at both ends, so reading must go on past the bad ones.
        f.write("Ground 2 10 20 30 V 0\nWord abc 1 1 1 V 0\nFraction 3.5 1 1 1 V 0\nBeyond 256 1 1 1 V 0\n"
                "Overflow 99999999999999999999 1 1 1 V 0\nWater 9 0 0 255 V 0\n");
    }
    RecordingNotifier notifier;
    // A copy, so the call fills this one and leaves the application's configuration alone.
    DisplayConfig config = appstate.config;
    ViewOptionsStartup::readClassScheme(config, *s.settings, s.conf() + "classcolors.cls", notifier);
    ASSERT_EQ(config.classColors.size(), 2);
    EXPECT_EQ(config.classColors.data()[0].getClass(), 2);
    EXPECT_EQ(config.classColors.data()[1].getClass(), 9);
    // One message covers all the lines left out, giving their count and the texts as they stand in
    // the file, in the file's order.
    EXPECT_TRUE(notifier.statusTexts().join('\n').contains("4 line(s) left out, their class is no number from 0 to 255 "
                                                       "(abc, 3.5, 256, 99999999999999999999)"))
        << notifier.statusTexts().join('\n').toStdString();
}
