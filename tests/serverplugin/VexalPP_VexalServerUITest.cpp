// The plug-in's settings page offscreen: its initial state, starting and aborting a
// download, the folder chooser (scripted), the box and area texts, and how it relays between
// the connection wizard and the client.
#include "serverplugin/ConnectionWizard.h"
#include "serverplugin/VexalPP_VexalServerUI.h"

#include "FindChild.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTabWidget>

#include <gtest/gtest.h>

// The steps build on each other: the folder chosen last and the settings given after it are what
// the start click at the end sends.
TEST(ServerSettingsPage, StartsInItsInitialStateThenStartsAndAbortsADownload)
{
    VexalPP_VexalServerUI page;
    auto* tabs = child<QTabWidget>(page, "tabWidget");
    auto* start = child<QPushButton>(page, "pbStart");
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_FALSE(tabs->isTabEnabled(1));
    EXPECT_TRUE(child<QRadioButton>(page, "rb_Overview6")->isChecked());
    EXPECT_FALSE(child<QPlainTextEdit>(page, "tbDownloadArea")->isEnabled());
    EXPECT_FALSE(start->isEnabled());
    EXPECT_TRUE(child<QProgressBar>(page, "pbarAnalysis")->isHidden());
    EXPECT_TRUE(child<QProgressBar>(page, "pbarBusy")->isHidden());

    // The empty answer stands for a chooser closed without a choice. It clears the folder chosen
    // before and disables the start button again, and the third answer brings both back.
    QStringList answers{"/data/dest", "", "/data/dest"};
    QStringList titles;
    page.setFolderChooser([&](QWidget*, const QString& title) {
        titles << title;
        return answers.takeFirst();
    });
    auto* folder = child<QPushButton>(page, "pbFolder");
    auto* destination = child<QLineEdit>(page, "lE_Destination");
    for (const bool enabled : {true, false, true}) {
        folder->click();
        EXPECT_EQ(start->isEnabled(), enabled);
        EXPECT_EQ(destination->text().isEmpty(), !enabled);
    }
    EXPECT_EQ(titles.first(), "Select destination folder");

    // Settings given from outside fill the project list and select the level, and the user can
    // then change neither the list nor open the wizard.
    page.getGUISettings({"PRJ01:Survey 1", "PRJ02:Survey 2"}, 2);
    EXPECT_FALSE(child<QListWidget>(page, "lw_ProjectsToDownload")->isEnabled());
    EXPECT_TRUE(child<QRadioButton>(page, "rb_Overview2")->isChecked());
    EXPECT_FALSE(child<QPushButton>(page, "pbWizard")->isEnabled());

    QSignalSpy dirs(&page, &VexalPP_VexalServerUI::publishTargetDownloadDir);
    QSignalSpy starts(&page, &VexalPP_VexalServerUI::publishStartDownloadRequest_New);
    QSignalSpy aborts(&page, &VexalPP_VexalServerUI::publishDisconnectFromServerRequest);
    // One button does both jobs. The first click publishes the folder and the request and changes
    // its text; the second publishes the disconnect, sends no second request and restores the
    // text.
    start->click();
    ASSERT_EQ(starts.size(), 1);
    EXPECT_EQ(dirs.first().first().toString(), "/data/dest");
    EXPECT_EQ(starts.first(), QList<QVariant>({QStringList{"PRJ01:Survey 1", "PRJ02:Survey 2"}, 2}));
    EXPECT_EQ(start->text(), "Abort process");
    EXPECT_TRUE(page.isProcessing());
    start->click();
    EXPECT_EQ(aborts.size(), 1);
    EXPECT_EQ(starts.size(), 1);
    EXPECT_EQ(start->text(), "Start download");
    EXPECT_FALSE(page.isProcessing());
}

TEST(ServerSettingsPage, ShowsBoxesAreasAndProgressInTheirTextForms)
{
    VexalPP_VexalServerUI page;
    SDoubleBBox box;
    box.m_XMin = 357000.0;
    box.m_YMin = 6659000.25;
    box.m_ZMin = -2.5;
    box.m_XMax = 358000.5;
    box.m_YMax = 6660000.0;
    box.m_ZMax = 90.0;
    page.getProjectBoundboxDefinition(box);
    auto* details = child<QPlainTextEdit>(page, "tbProjectDetails");
    // Every number is shown with three decimals, so 6659000.25 becomes 6659000.250, and each axis
    // has its own line.
    EXPECT_EQ(details->toPlainText(), "Project details:\nXMIN:357000.000\tXMAX:358000.500\nYMIN:6659000.250\t"
                                      "YMAX:6660000.000\nZMIN:-2.500\tZMAX:90.000");
    EXPECT_EQ(details->font().pointSize(), 9);

    auto* area = child<QPlainTextEdit>(page, "tbDownloadArea");
    // Ticking the box copies the project's limits into the area text. Z is left out, as an area
    // has only x and y.
    child<QCheckBox>(page, "cbWholeProjectBox")->setChecked(true);
    EXPECT_EQ(area->toPlainText(), "XMIN:357000.000;XMAX:358000.500;YMIN:6659000.250;YMAX:6660000.000\n");
    page.getDownloadAreaDefinition(QString("XMIN:1.000;XMAX:2.000;YMIN:3.000;YMAX:4.000\n"));
    EXPECT_EQ(area->toPlainText(), "XMIN:1.000;XMAX:2.000;YMIN:3.000;YMAX:4.000\n");
    EXPECT_TRUE(child<QPushButton>(page, "pbDownloadArea")->isEnabled());
    QSignalSpy inArea(&page, &VexalPP_VexalServerUI::publishGetProjectsListInSelectedArea);
    // The overload taking a text fills the field, while this one, taking a rectangle, asks for the
    // projects inside it. The fourth number, 4, must arrive as m_YMax.
    page.getDownloadAreaDefinition(SDoubleRect{1, 3, 2, 4});
    ASSERT_EQ(inArea.size(), 1);
    EXPECT_EQ(inArea.first().first().value<SDoubleRect>().m_YMax, 4.0);

    // Each call has its own widget, and the three bars get different values, so a mix-up between
    // them would show.
    page.getDownloadStatusMessage("Downloading");
    page.getCurrentFileDownloadStatus("a.cache", 40);
    page.getDownloadProgress(75);
    page.getProjectsAnalyzisProgress(10);
    EXPECT_EQ(child<QLabel>(page, "lblDownloadStatus")->text(), "Downloading");
    EXPECT_EQ(child<QLabel>(page, "lblCurrentFile")->text(), "a.cache");
    EXPECT_EQ(child<QProgressBar>(page, "pbarFile")->value(), 40);
    EXPECT_EQ(child<QProgressBar>(page, "pbarTotal")->value(), 75);
    EXPECT_EQ(child<QProgressBar>(page, "pbarAnalysis")->value(), 10);
}

TEST(ServerSettingsPage, RelaysBetweenTheWizardAndTheClient)
{
    VexalPP_VexalServerUI page;
    VexalPP_VexalServer_ConnectionWizard* w = page.wizard();
    w->restart();   // on its connection page
    QSignalSpy views(&page, &VexalPP_VexalServerUI::publishViewsList);
    // An empty list is not passed on, so the signal count stays at zero; a list with an entry
    // fills the wizard's box.
    page.getViewList({});
    EXPECT_EQ(views.size(), 0);
    page.getViewList({{1, "Top"}});
    EXPECT_EQ(child<QComboBox>(*w, "cbViews")->itemText(0), "Top");

    QSignalSpy settings(&page, &VexalPP_VexalServerUI::publishConnectionSettings);
    QSignalSpy disconnects(&page, &VexalPP_VexalServerUI::publishDisconnectFromServerRequest);
    child<QLineEdit>(*w, "lE_Port")->setText("45654");
    child<QPushButton>(*w, "pbConnect")->click();
    EXPECT_EQ(settings.size(), 1);
    // No client is attached, so the test gives its answer. After that the same wizard button
    // disconnects instead of connecting.
    page.getConnectionStatusUpdate(true);
    EXPECT_TRUE(w->isConnected());
    child<QPushButton>(*w, "pbConnect")->click();
    EXPECT_EQ(disconnects.size(), 1);

    // Set to non-modal first, so that the modal state found afterwards comes from the call.
    // Passing false is what makes the wizard modal.
    w->setModal(false);
    page.getWizardModalState(false);
    EXPECT_TRUE(w->isModal());

    QSignalSpy boxRequests(&page, &VexalPP_VexalServerUI::rePublishProjectBBoxRequest);
    page.getProjectsListForDownload({"A:x", "B:y"});
    auto* downloads = child<QListWidget>(*w, "listDownload");
    ASSERT_EQ(downloads->count(), 2);
    emit downloads->itemClicked(downloads->item(0));
    EXPECT_EQ(boxRequests.size(), 1);
    // Only the second project is ticked, so it alone must reach the page at the end; the click on
    // the first merely asked for its box.
    downloads->item(1)->setCheckState(Qt::Checked);

    // The wizard's last page hands the chosen projects and level to the page.
    w->restart();
    // Four steps from the first page bring the wizard to the point where it hands over its choice.
    // The tick set before restart() still counts.
    for (int i = 0; i < 4; ++i)
        w->next();
    auto* projects = child<QListWidget>(page, "lw_ProjectsToDownload");
    ASSERT_EQ(projects->count(), 1);
    EXPECT_EQ(projects->item(0)->text(), "B:y");
    EXPECT_TRUE(child<QRadioButton>(page, "rb_Overview6")->isChecked());   // the wizard chose none
}
