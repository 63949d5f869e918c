// The connection wizard offscreen: the connection page follows the connection state, the
// project lists ask for boxes and collect the projects to download, and the area and
// overview pages publish the user's choice.
#include "serverplugin/ConnectionWizard.h"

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

#include <gtest/gtest.h>

namespace {

// Takes the first argument of each recorded call, in the order of the calls, so one comparison
// checks both the number of signals and their content.
QStringList texts(const QSignalSpy& spy)
{
    QStringList out;
    for (const QList<QVariant>& call : spy)
        out << call.first().toString();
    return out;
}

} // namespace

TEST(ConnectionWizard, TheConnectionPageFollowsTheConnectionState)
{
    VexalPP_VexalServer_ConnectionWizard w;
    QSignalSpy settings(&w, &VexalPP_VexalServer_ConnectionWizard::publishConnectionSettings);
    QSignalSpy disconnects(&w, &VexalPP_VexalServer_ConnectionWizard::publishDisconnectRequest);
    w.restart();
    EXPECT_EQ(w.currentId(), VexalPP_VexalServer_ConnectionWizard::ConnectionPage);
    EXPECT_TRUE(w.isModal());
    auto* button = child<QPushButton>(w, "pbConnect");
    auto* status = child<QLabel>(w, "lblStatus");
    child<QLineEdit>(w, "lE_Server")->setText("server");
    child<QLineEdit>(w, "lE_Port")->setText("45654");
    child<QLineEdit>(w, "lE_User")->setText("demo");
    auto* password = child<QLineEdit>(w, "lE_Password");
    password->setText("pw");
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);

    // The two counts are running totals after the step's click, not the clicks of that step. In
    // the third row disconnects goes from 1 to 2; a button wired up again by the repeated status
    // would have made it 3.
    struct Step { bool connected; const char* button; const char* label; int settings; int disconnects; };
    const Step steps[] = {{false, "Connect to server", "<b>DISCONNECTED</b>", 1, 0},
                          {true, "Disconnect from server", "<b>CONNECTED</b>", 1, 1},
                          {true, "Disconnect from server", "<b>CONNECTED</b>", 1, 2},   // told twice: still one click
                          {false, "Connect to server", "<b>DISCONNECTED</b>", 2, 2}};
    for (const Step& s : steps) {
        w.getConnectionStatus(s.connected);
        EXPECT_EQ(w.isConnected(), s.connected);
        EXPECT_EQ(password->isEnabled(), !s.connected);
        EXPECT_EQ(button->text(), s.button);
        EXPECT_EQ(status->text(), s.label);
        // The same button asks for a connection or a disconnection, depending on the status last
        // reported. Each step sets that status itself before it clicks.
        button->click();
        EXPECT_EQ(settings.size(), s.settings) << s.button;
        EXPECT_EQ(disconnects.size(), s.disconnects) << s.button;
    }
    // The arguments come in the order server, port, user, password, each as the text typed into
    // its field.
    EXPECT_EQ(settings.first(), QList<QVariant>({"server", "45654", "demo", "pw"}));

    w.getConnectionPageProgressUpdate(40);
    EXPECT_EQ(child<QLabel>(w, "lblProgress")->text(), "Getting projects details information");
    EXPECT_EQ(child<QProgressBar>(w, "progressBar")->value(), 40);
}

TEST(ConnectionWizard, ProjectListsAskForBoxesAndCollectTheProjectsToDownload)
{
    VexalPP_VexalServer_ConnectionWizard w;
    QSignalSpy boxes(&w, &VexalPP_VexalServer_ConnectionWizard::publishProjectBBoxRequest);
    auto* projects = child<QListWidget>(w, "listProjects");
    w.getProjectsList({"PRJ09:stale"});
    w.getProjectsList({"PRJ01:Survey 1", "PRJ02:Survey 2"});   // rebuilt: one click, one request
    ASSERT_EQ(projects->count(), 2);
    EXPECT_EQ(projects->item(1)->checkState(), Qt::Unchecked);
    // The signal is emitted by hand, which leaves the check box as it was: a click on an unticked
    // item already asks for its box. The request carries the part before the colon, so
    // "PRJ02:Survey 2" gives PRJ02.
    emit projects->itemClicked(projects->item(1));
    EXPECT_EQ(texts(boxes), QStringList({"PRJ02"}));

    SDoubleBBox box;
    box.m_XMin = 357000.0;
    box.m_YMin = 6659000.25;
    box.m_ZMin = 1.0;
    box.m_XMax = 358000.5;
    box.m_YMax = 6660000.0;
    box.m_ZMax = 90.0;
    // The box arrives apart from the click that asked for it. The text shows X and Y with three
    // decimals and leaves Z out.
    w.getSelectedItemBBox(box);
    EXPECT_EQ(child<QPlainTextEdit>(w, "tbProjectBox")->toPlainText(),
              "Project Boundbox:\nXMin: 357000.000\nXMax: 358000.500\nYMin: 6659000.250\nYMax: 6660000.000\n");
    // A ticked project's box becomes the download area.
    EXPECT_EQ(w.downloadRect().m_XMin, 0.0);
    // Both lines are needed to imitate a user's tick, since setCheckState does not emit
    // itemClicked. The box received above is used, without being delivered a second time.
    projects->item(1)->setCheckState(Qt::Checked);
    emit projects->itemClicked(projects->item(1));
    EXPECT_EQ(w.downloadRect().m_YMin, 6659000.25);
    EXPECT_EQ(w.downloadRect().m_XMax, 358000.5);
    // Switching to the manual area fills the four fields from the download area, so 6659000.25
    // appears as 6659000.250.
    child<QCheckBox>(w, "cbManualArea")->setChecked(true);
    EXPECT_EQ(child<QLineEdit>(w, "lE_XMin")->text(), "357000.000");
    EXPECT_EQ(child<QLineEdit>(w, "lE_YMin")->text(), "6659000.250");
    EXPECT_EQ(child<QLineEdit>(w, "lE_XMax")->text(), "358000.500");
    EXPECT_EQ(child<QLineEdit>(w, "lE_YMax")->text(), "6660000.000");

    auto* downloads = child<QListWidget>(w, "listDownload");
    // The list is filled twice so that a click handler added again for each filling or each item
    // would show up below as extra requests.
    w.getDownloadProjectsList({"A:x"});
    w.getDownloadProjectsList({"A:x", "B:y", "C:z"});
    boxes.clear();
    emit downloads->itemClicked(downloads->item(2));
    EXPECT_EQ(texts(boxes), QStringList({"C"}));   // once, not once per item
    // Modality is switched off first, so that the next check can only pass if ticking a download
    // switches it back on.
    w.setModal(false);
    downloads->item(0)->setCheckState(Qt::Checked);
    EXPECT_TRUE(w.isModal());
    // A is ticked and then unticked, so only C remains. The result keeps the whole item text,
    // "C:z", unlike the box request, which carries the id alone.
    downloads->item(2)->setCheckState(Qt::Checked);
    downloads->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_EQ(w.projectsForDownload(), QStringList({"C:z"}));
}

TEST(ConnectionWizard, AreaAndOverviewPagesPublishTheChoice)
{
    VexalPP_VexalServer_ConnectionWizard w;
    QSignalSpy fits(&w, &VexalPP_VexalServer_ConnectionWizard::publishFitProjectAreaRequest);
    QSignalSpy areas(&w, &VexalPP_VexalServer_ConnectionWizard::publishDefineDownloadAreaRequest);
    QSignalSpy details(&w, &VexalPP_VexalServer_ConnectionWizard::publishDownloadDetailsToMainGUI);

    auto* fit = child<QPushButton>(w, "pbFit");
    fit->click();   // no views yet: view 0
    w.setViewList({{7, "Top"}, {2, "Side"}});
    auto* views = child<QComboBox>(w, "cbViews");
    ASSERT_EQ(views->count(), 2);
    EXPECT_EQ(views->itemText(0), "Side");   // ascending view id
    // Index 1 is "Top", whose id is 7. The fit request must carry that id and not the index, hence
    // the 7 expected in its second argument below.
    views->setCurrentIndex(1);
    fit->click();
    ASSERT_EQ(fits.size(), 2);
    EXPECT_EQ(fits.at(0).at(1).toInt(), 0);
    EXPECT_EQ(fits.at(1).at(1).toInt(), 7);
    const SDoubleBBox b = fits.at(1).at(0).value<SDoubleBBox>();
    // No height was entered anywhere; the request itself supplies the range from -10000 to 10000.
    EXPECT_EQ(b.m_ZMin, -10000.0);
    EXPECT_EQ(b.m_ZMax, 10000.0);

    w.setModalState(true);
    child<QPushButton>(w, "pbDefineArea")->click();
    ASSERT_EQ(areas.size(), 1);
    // The second argument is 0 although view 7 is still selected, so it does not follow the view
    // box.
    EXPECT_EQ(areas.first(), QList<QVariant>({false, 0}));
    EXPECT_FALSE(w.isModal());   // the user draws the area in a view meanwhile

    // The tick is set before restart and still counts on the last page: going back to the first
    // page does not clear the download list.
    w.getDownloadProjectsList({"A:x", "B:y"});
    child<QListWidget>(w, "listDownload")->item(1)->setCheckState(Qt::Checked);
    w.restart();
    for (int i = 0; i < 4; ++i)
        w.next();
    ASSERT_EQ(w.currentId(), VexalPP_VexalServer_ConnectionWizard::OverviewPage);
    // The details are published on each entry to the overview page, not when a level is chosen.
    // Going back and forward again therefore gives the second signal, now with level 3 in place of
    // -1.
    child<QRadioButton>(w, "rbLevel3")->setChecked(true);
    w.back();
    w.next();
    ASSERT_EQ(details.size(), 2);
    EXPECT_EQ(details.at(0), QList<QVariant>({QStringList{"B:y"}, -1}));   // no level chosen yet
    EXPECT_EQ(details.at(1).at(1).toInt(), 3);
}
