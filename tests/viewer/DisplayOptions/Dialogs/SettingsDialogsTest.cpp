// The settings dialog and the point-cloud options dialog offscreen: values that pass
// through hidden controls come back clamped, the thread count and the load-to-memory
// switch act at once and stay after Cancel, a non-empty cache folder is asked about, a
// default system must be chosen; the options dialog stores what its controls show.
#include "DisplayOptions/Dialogs/PointCloudOptionsDialog.h"
#include "DisplayOptions/Dialogs/SettingsDialog.h"
#include "DisplayDialogsFakes.h"

#include "Settings/ViewerState.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {
// The application state's settings as they were, put back when the test ends.
struct KeptState {
    // These initialisers run as the object is built, so each test declares it first, before it
    // changes appstate. Being declared first, it is also destroyed last, after the dialog, so
    // nothing the dialog does while closing outlives the restore.
    AppSettings settings;
    int threads = appstate.maxConvertThreads;
    DisplayConfig config = appstate.config;
    ~KeptState()
    {
        settings.ApplyToAppstate();
        appstate.maxConvertThreads = threads;
        // The global pool belongs to the whole process, so a count set by a dialog would reach the
        // tests that follow. It is put at a fixed 3.
        QThreadPool::globalInstance()->setMaxThreadCount(3);
        appstate.config = config;
    }
};
} // namespace

TEST(SettingsDialog, HiddenValuesComeBackClampedWhenAccepted)
{
    KeptState kept;
    // Each of the three values lies outside what its control can show: 5 is under the minimum of
    // 10, 20000 is over the maximum of 10000, and 0.123 has a third decimal. Building the dialog
    // puts them through the controls.
    appstate.minWMSPixelSize = 5;
    appstate.pointNoiseCounter = 20000;
    appstate.missionTreeXYStep = 0.123;
    ScriptedDisplayDialogs dialogs;
    SettingsDialog dialog(dialogs);
    dialog.done(QDialog::Accepted);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The accepted values are held in sett; this call carries them into appstate, where the
    // expectations read them.
    dialog.sett.ApplyToAppstate();
    EXPECT_EQ(appstate.minWMSPixelSize, 10.0);
    EXPECT_EQ(appstate.pointNoiseCounter, 10000);
    EXPECT_DOUBLE_EQ(appstate.missionTreeXYStep, 0.12);
    EXPECT_TRUE(dialog.spinNoisePtsBorder->isHidden());
}

TEST(SettingsDialog, ThreadCountAndMemorySwitchActAtOnceAndStayAfterCancel)
{
    KeptState kept;
    appstate.maxConvertThreads = 12;
    appstate.defaultCloudsRamCache = false;
    ScriptedDisplayDialogs dialogs;
    SettingsDialog dialog(dialogs);
    // The pool gets the configured 12 although the spin box can only show 10, so the count comes
    // from appstate and not from the control.
    EXPECT_EQ(QThreadPool::globalInstance()->maxThreadCount(), 12) << "opening applies the configured count";
    EXPECT_EQ(dialog.maxCacheThread->value(), 10);

    // Both setters emit their change signals synchronously, so the effects can be checked on the
    // next lines without running the event loop.
    dialog.maxCacheThread->setValue(4);
    dialog.defaultRamCB->setChecked(true);
    EXPECT_EQ(appstate.maxConvertThreads, 4);
    EXPECT_EQ(QThreadPool::globalInstance()->maxThreadCount(), 4);
    EXPECT_TRUE(appstate.defaultCloudsRamCache);
    dialog.done(QDialog::Rejected);
    EXPECT_EQ(appstate.maxConvertThreads, 4);
    EXPECT_TRUE(appstate.defaultCloudsRamCache);
}

TEST(SettingsDialog, ANonEmptyCacheFolderIsAskedAboutAndAHiddenFileCounts)
{
    KeptState kept;
    QTemporaryDir empty;
    QTemporaryDir hidden;
    // The unnamed QFile closes again at the end of the statement and leaves an empty file behind.
    // A name with a leading dot is hidden on Unix-like systems, so a plain directory listing would
    // take this folder for empty.
    QFile(hidden.filePath(".keep")).open(QIODevice::WriteOnly);
    ScriptedDisplayDialogs dialogs;
    SettingsDialog dialog(dialogs);

    // The scripted dialogs hand out queued replies, so the folder and any Yes or No must be queued
    // before the click that uses them.
    dialogs.files << empty.path();
    dialog.pbSelCache->click();
    EXPECT_EQ(dialog.editCacheDir->text(), empty.path());
    EXPECT_TRUE(dialogs.asked.filter("ask:").isEmpty());

    dialogs.files << hidden.path();
    dialogs.answers << false;
    dialog.pbSelCache->click();
    EXPECT_EQ(dialog.editCacheDir->text(), empty.path()) << "No keeps the earlier folder";
    ASSERT_EQ(dialogs.asked.filter("ask:").size(), 1);
    EXPECT_TRUE(dialogs.asked.filter("ask:")[0].contains("Selected directory is not empty!"));
    dialogs.files << hidden.path();
    dialogs.answers << true;
    dialog.pbSelCache->click();
    EXPECT_EQ(dialog.editCacheDir->text(), hidden.path());
}

TEST(SettingsDialog, DefaultSystemWithoutAChoiceKeepsTheDialogOpen)
{
    KeptState kept;
    appstate.useDefaultCS = false;
    ScriptedDisplayDialogs dialogs;
    SettingsDialog dialog(dialogs);
    dialog.cbUseDefaultCS->setChecked(true);
    // A new QDialog's result is 0, the same as Rejected, so -1 is set first: if it is still there
    // after done(), the dialog has stored no result and did not close.
    dialog.setResult(-1);
    dialog.done(QDialog::Accepted);
    EXPECT_EQ(dialog.result(), -1) << "not closed";
    EXPECT_EQ(dialogs.messages, QStringList({"Warning|Default coordinate system is not selected."}));
}

TEST(PointCloudOptionsDialog, StoresWhatItsControlsShowAndAsksForRedraws)
{
    KeptState kept;
    appstate.config.suwakValue = 14;
    appstate.config.pointSizeMode = cpAutoSize;
    appstate.config.applyPtSizeToCrossProfile = 1;
    QStringList calls;
    PointCloudOptionsHost host;
    // The callbacks write to calls by reference, also while the dialog is being destroyed, so
    // calls is declared outside the block that holds the dialog.
    host.redrawViews = [&] { calls << "views"; };
    host.redrawCrossProfile = [&] { calls << "cross"; };
    host.destroyed = [&] { calls << "destroyed"; };
    {
        PointCloudOptionsDialog dialog(host);
        // The stored value is a Qt check state: the 1 put in above counts as on and comes back as
        // Qt::Checked, which is 2; off is 0.
        EXPECT_EQ(appstate.config.applyPtSizeToCrossProfile, 2) << "a stored 1 is written as the box's state";
        EXPECT_TRUE(dialog.radioAuto->isChecked());
        calls.clear();

        dialog.checkUseInCrossProfile->setChecked(false);
        EXPECT_EQ(appstate.config.applyPtSizeToCrossProfile, 0);
        calls.clear();
        dialog.suwak->setValue(30);
        EXPECT_EQ(appstate.config.suwakValue, 30);
        EXPECT_EQ(calls, QStringList({"views"})) << "no cross-profile request while the box is off";

        calls.clear();
        // Clicking a checked radio button emits clicked but not toggled, so these two calls show
        // that the redraws hang on the click.
        dialog.radioAuto->click(); // already checked: the same mode again, both redraws
        EXPECT_EQ(calls, QStringList({"views", "cross"}));
        dialog.radioFixed->click();
        EXPECT_EQ(appstate.config.pointSizeMode, cpFixedSize);
        // Cleared just before the block ends, so that the list holds nothing but what the
        // destructor reports.
        calls.clear();
    }
    EXPECT_EQ(calls, QStringList({"destroyed"}));
}
