// The WMS source dialog offscreen against MapServer: layers of 1.1.1 and 1.3.0 answers, the
// system of the layer ticked last, the history, only the latest answer read, hostile
// answers as error lines, redirects judged by the one rule of WMS redirects, a URL's
// password kept out of the definition, and the layer table's check boxes and menu.
#include "Settings/ViewerState.h"
#include "WMS/Dialogs/WMSSourceDialog.h"
#include "WMS/WmsUrl.h"
#include "support/MapServerFront.h"
#include "support/WatchedPort.h"
#include "support/WmsQuadrants.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTimer>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace wmsquadrants;

namespace {

class WMSSourceDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!MapServerFront::available())
            GTEST_SKIP() << "mapserv is not installed (Debian package cgi-mapserver)";
        const QString tif = dir.filePath("quadrants.tif");
        ASSERT_TRUE(wmsquadrants::write(tif));
        front = std::make_unique<MapServerFront>(dir.path(), tif, kWest, kSouth, kEast, kNorth);
        ASSERT_TRUE(front->ok()) << front->error().toStdString();
        ASSERT_TRUE(appstate.coordInfo.Initialize());
        ASSERT_TRUE(appstate.coordInfo.SetActive(2180));
        QSettings(QStringLiteral("Velkor Software"), QStringLiteral("Vexal Viewer")).remove("WMSHistory");
        appstate.wms_cache_dir = dir.filePath("wms-cache");
        WMSSourceDialog::setTimeoutMs(30000);
    }
    // Types the URL, presses "Read layers" and waits for the status to settle.
    void readLayers(WMSSourceDialog& d, const QString& url)
    {
        d.lineEdit_2->setText(url);
        d.pushButton->pressed();
        EXPECT_EQ(d.labelStatus->text(), QStringLiteral("Requesting..."));
        ASSERT_TRUE(QTest::qWaitFor([&] { return d.labelStatus->text() != QStringLiteral("Requesting..."); }, 20000));
    }
    QStringList titles(const WMSSourceDialog& d) const
    {
        QStringList out;
        for (int i = 0; i < d.layersTable->rowCount(); ++i)
            out << d.layersTable->item(i, 1)->text();
        return out;
    }
    QStringList errors(const WMSSourceDialog& d) const
    {
        QStringList out;
        for (int i = 0; i < d.listError->count(); ++i)
            out << d.listError->item(i)->text();
        return out;
    }

    QTemporaryDir dir;
    std::unique_ptr<MapServerFront> front;
};

} // namespace

TEST_F(WMSSourceDialogTest, LayersOfBothVersionsRootFirstUnticked)
{
    for (const QString& suffix : {QString(), QStringLiteral("?VERSION=1.1.1")}) {
        WMSSourceDialog d;
        front->clearRequests();
        readLayers(d, front->url() + suffix);
        EXPECT_EQ(d.labelStatus->text(), QStringLiteral(" "));
        EXPECT_TRUE(QFileInfo(appstate.wms_cache_dir).isDir()) << "Read layers prepares the WMS cache";
        EXPECT_EQ(titles(d), QStringList({"Test server", "Orthophoto"})) << suffix.toStdString();
        for (int i = 0; i < d.layersTable->rowCount(); ++i)
            EXPECT_EQ(d.layersTable->item(i, 0)->checkState(), Qt::Unchecked);
        EXPECT_EQ(front->requests().value(0).toStdString(),
                  (suffix.isEmpty() ? QStringLiteral("/wms?SERVICE=WMS&VERSION=1.3.0&REQUEST=GetCapabilities")
                                    : QStringLiteral("/wms?VERSION=1.1.1&SERVICE=WMS&REQUEST=GetCapabilities"))
                      .toStdString());

        // The child ticked: its system and bounds; unticking changes nothing.
        d.layersTable->item(1, 0)->setCheckState(Qt::Checked);
        EXPECT_EQ(d.label_CRSValue->text(), QStringLiteral("EPSG:2180"));
        d.layersTable->item(1, 0)->setCheckState(Qt::Unchecked);
        EXPECT_EQ(d.label_CRSValue->text(), QStringLiteral("EPSG:2180"));
        d.layersTable->item(1, 0)->setCheckState(Qt::Checked);
        d.comboName->setEditText(QString());
        const wmssourcedef def = d.GetData();
        EXPECT_EQ(def.version, suffix.isEmpty() ? QStringLiteral("1.3.0") : QStringLiteral("1.1.1"));
        EXPECT_EQ(def.GetNames(), QStringLiteral("ortho"));
        EXPECT_EQ(def.name, QStringLiteral("Orthophoto")); // an empty name: the ticked titles
        EXPECT_EQ(def.srs.name, QStringLiteral("EPSG:2180"));
        EXPECT_NEAR(def.srs.minx, suffix.isEmpty() ? kSouth : kWest, 1.0);
        // The map file's MAXSIZE, which a 1.3.0 answer names as MaxWidth and MaxHeight.
        EXPECT_EQ(def.maxWidth, suffix.isEmpty() ? 4096 : 0);
        EXPECT_EQ(def.maxHeight, suffix.isEmpty() ? 4096 : 0);
    }
}

TEST_F(WMSSourceDialogTest, HistorySavePickDelete)
{
    WMSSourceDialog d;
    readLayers(d, front->url());
    d.layersTable->item(1, 0)->setCheckState(Qt::Checked);
    d.cbReverseXY->setChecked(true);
    d.comboName->setEditText("first");
    d.pushButton_saveToHistory->click();
    EXPECT_EQ(d.comboName->count(), 1);
    EXPECT_EQ(d.layersTable->rowCount(), 0); // the entry loaded again, without layers
    d.comboName->setEditText("second");
    d.lineEdit_2->setText(front->url("/cgi"));
    d.cbReverseXY->setChecked(false);
    d.pushButton_saveToHistory->click();
    ASSERT_EQ(d.comboName->count(), 2);

    // A new dialog reads the history; picking fills URL, system and the flag.
    WMSSourceDialog again;
    ASSERT_EQ(again.comboName->count(), 2);
    again.comboName->setCurrentIndex(0);
    EXPECT_EQ(again.lineEdit_2->text(), front->url());
    EXPECT_EQ(again.label_CRSValue->text(), QStringLiteral("EPSG:2180"));
    EXPECT_TRUE(again.cbReverseXY->isChecked());
    EXPECT_EQ(again.layersTable->rowCount(), 0);
    QSettings settings(QStringLiteral("Velkor Software"), QStringLiteral("Vexal Viewer"));
    EXPECT_EQ(settings.value("WMSHistory/1/Layers/2/Layer").toString(), QStringLiteral("ortho"));
    EXPECT_EQ(settings.value("WMSHistory/1/Layers/2/Selected").toInt(), 1);

    // Deleting the second loads the first into the controls, then removes the name.
    again.comboName->setCurrentIndex(1);
    again.pushButton_deleteFromHistory->click();
    EXPECT_EQ(again.comboName->count(), 1);
    EXPECT_EQ(again.lineEdit_2->text(), front->url());
    EXPECT_EQ(WMSSourceDialog().comboName->count(), 1);
}

TEST_F(WMSSourceDialogTest, TheCheckBoxAndTheTablesMenuTickLayers)
{
    WMSSourceDialog d;
    readLayers(d, front->url());
    ASSERT_EQ(d.layersTable->rowCount(), 2);
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    auto ticked = [&] {
        QList<bool> out;
        for (int i = 0; i < d.layersTable->rowCount(); ++i)
            out << (d.layersTable->item(i, 0)->checkState() == Qt::Checked);
        return out;
    };

    // A click on the centred box ticks the layer and takes its system; a click beside the box
    // does nothing; the space bar toggles the current one.
    const QRect cell = d.layersTable->visualItemRect(d.layersTable->item(1, 0));
    QTest::mouseClick(d.layersTable->viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(ticked(), QList<bool>({false, true}));
    EXPECT_EQ(d.label_CRSValue->text(), QStringLiteral("EPSG:2180"));
    if (cell.width() > 40) {
        QTest::mouseClick(d.layersTable->viewport(), Qt::LeftButton, {}, QPoint(cell.left() + 2, cell.center().y()));
        EXPECT_EQ(ticked(), QList<bool>({false, true})) << "a click beside the box";
    }
    d.layersTable->setCurrentCell(0, 0);
    QTest::keyClick(d.layersTable, Qt::Key_Space);
    EXPECT_EQ(ticked(), QList<bool>({true, true}));

    // The table's menu: invert, select none, select all, chosen as a user does.
    auto choose = [&](int entry) {
        QTimer::singleShot(0, &d, [entry] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            menu->setActiveAction(menu->actions().value(entry));
            QTest::keyClick(menu, Qt::Key_Return);
        });
        emit d.layersTable->customContextMenuRequested(cell.center());
    };
    d.layersTable->item(0, 0)->setCheckState(Qt::Unchecked);
    choose(0);
    EXPECT_EQ(ticked(), QList<bool>({true, false}));
    choose(1);
    EXPECT_EQ(ticked(), QList<bool>({false, false}));
    choose(2);
    EXPECT_EQ(ticked(), QList<bool>({true, true}));
}

TEST_F(WMSSourceDialogTest, OnlyTheLatestAnswerIsReadTheEarlierIsAborted)
{
    WMSSourceDialog d;
    d.lineEdit_2->setText(front->url("/hostile/slow"));
    d.pushButton->pressed();
    // The slow server has the first request (and holds its answer) before the second is asked.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !front->requests().filter("/hostile/slow").isEmpty(); }, 30000));
    readLayers(d, front->url());
    EXPECT_EQ(titles(d).size(), 2);
    EXPECT_TRUE(QTest::qWaitFor([&] { return front->openConnections() == 0; }, 30000));
}

// Redirects of the GetCapabilities request, judged by the one rule of WMS redirects: within
// the server typed here they are followed (up to five), to another server on this machine only
// once the user accepted it; a refused one asks nothing of its target, and the status says
// why, as plain text (it shows what servers and files said).
struct DialogRedirect {
    const char* name;
    const char* path; // "%1": the other server's port
    bool acceptOther;
    const char* status; // "%1": the other server's port; " " when the layers were read
    int otherConnections; // -1: some
};

class WMSSourceDialogRedirect : public WMSSourceDialogTest, public ::testing::WithParamInterface<DialogRedirect> {};

TEST_P(WMSSourceDialogRedirect, FollowedOnlyWhereTheRuleLetsItGo)
{
    appstate.wmsHosts().useFile(QString()); // no user's settings file is read or written
    WatchedPort other;
    ASSERT_GT(other.port(), 0);
    const QString elsewhere = QStringLiteral("http://127.0.0.1:%1").arg(other.port());
    if (GetParam().acceptOther)
        appstate.wmsHosts().accept(elsewhere + "/wms");
    // The fixture's timeout: a busy machine may take seconds over the chain of redirects, and
    // no case here waits for the timeout to say what it says.
    WMSSourceDialog d;
    EXPECT_EQ(d.labelStatus->textFormat(), Qt::PlainText);
    front->clearRequests();
    auto withPort = [&](const char* text) {
        const QString t = QString::fromUtf8(text);
        return t.contains(QLatin1String("%1")) ? t.arg(other.port()) : t;
    };
    readLayers(d, front->url(withPort(GetParam().path)));
    const QString status = withPort(GetParam().status);
    EXPECT_EQ(d.labelStatus->text().toStdString(), status.toStdString()) << errors(d).join('\n').toStdString();
    EXPECT_EQ(d.layersTable->rowCount(), status == QLatin1String(" ") ? 2 : 0);
    if (GetParam().otherConnections < 0)
        EXPECT_GT(other.connections(), 0);
    else
        EXPECT_EQ(other.connections(), GetParam().otherConnections);
    EXPECT_LE(front->requests().size(), 6) << front->requests().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    All, WMSSourceDialogRedirect,
    ::testing::Values(
        DialogRedirect{"WithinTheTypedServer", "/hostile/redirect/3", false, " ", 0},
        DialogRedirect{"FiveWithinTheTypedServer", "/hostile/redirect/4", false, " ", 0},
        DialogRedirect{"SixWithinTheTypedServer", "/hostile/redirect/5", false, "More than 5 redirects.", 0},
        DialogRedirect{"ToAFile", "/hostile/file", false, "Redirect to file refused.", 0},
        DialogRedirect{"ToAServerNotAccepted", "/hostile/elsewhere/%1", false,
                       "Redirect to http://127.0.0.1:%1 refused: not a map server you accepted.", 0},
        DialogRedirect{"ToAServerAccepted", "/hostile/elsewhere/%1", true, "Request failed.", -1}),
    [](const auto& i) { return std::string(i.param.name); });

// After a good read, "Read layers" for another address that fails (a redirect refused, no
// server there) leaves the table and the definition without the first server's layers; the
// refusal, which names a server and the rule, is read whole at the dialog's opening size.
TEST_F(WMSSourceDialogTest, AFailedReadOfAnotherAddressLeavesNoLayersAndTheRefusalReadsWhole)
{
    appstate.wmsHosts().useFile(QString()); // no user's settings file is read or written
    WatchedPort other;
    ASSERT_GT(other.port(), 0);
    WMSSourceDialog d;
    d.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
    const QString refused = front->url(QStringLiteral("/hostile/elsewhere/%1").arg(other.port()));
    for (const QString& failing : {refused, QStringLiteral("http://127.0.0.1:1/wms")}) {
        SCOPED_TRACE(failing.toStdString());
        readLayers(d, front->url());
        ASSERT_EQ(titles(d).size(), 2);
        d.layersTable->item(1, 0)->setCheckState(Qt::Checked);
        readLayers(d, failing);
        EXPECT_EQ(d.layersTable->rowCount(), 0);
        EXPECT_TRUE(d.GetData().layers.isEmpty()) << "no layer of the first server under this address";
    }

    readLayers(d, refused);
    const QString status = d.labelStatus->text();
    ASSERT_EQ(status, QStringLiteral("Redirect to http://127.0.0.1:%1 refused: not a map server you accepted.")
                          .arg(other.port()));
    EXPECT_EQ(d.labelStatus->toolTip(), status);
    // The label's room holds the whole text as it wraps it, once the layout has given it.
    const auto fits = [&] {
        const QRect room = d.labelStatus->contentsRect();
        const QRect needed = d.labelStatus->fontMetrics().boundingRect(room, Qt::TextWordWrap, status);
        return d.labelStatus->wordWrap() && needed.width() <= room.width() && needed.height() <= room.height();
    };
    EXPECT_TRUE(QTest::qWaitFor(fits, 30000)) << "the status shows " << d.labelStatus->contentsRect().width() << " x "
                                             << d.labelStatus->contentsRect().height() << " pixels";
    EXPECT_EQ(other.connections(), 0);
}

struct BadAnswer {
    const char* name;
    const char* path;
    const char* status;
    const char* line;
};

class WMSSourceDialogBad : public WMSSourceDialogTest, public ::testing::WithParamInterface<BadAnswer> {};

TEST_P(WMSSourceDialogBad, ShowsWhyAndNoLayer)
{
    WMSSourceDialog::setTimeoutMs(5000); // the slow answer's bound; the others answer well within it
    WMSSourceDialog d;
    const QString path = QString::fromLatin1(GetParam().path);
    readLayers(d, path.startsWith("http") ? path : front->url(path));
    EXPECT_EQ(d.labelStatus->text(), QString::fromLatin1(GetParam().status));
    EXPECT_EQ(d.layersTable->rowCount(), 0);
    const QString all = errors(d).join('\n');
    EXPECT_TRUE(all.contains(QString::fromLatin1(GetParam().line))) << all.toStdString();
    EXPECT_FALSE(all.contains("hunter2"));
}

INSTANTIATE_TEST_SUITE_P(
    All, WMSSourceDialogBad,
    ::testing::Values(
        BadAnswer{"Html", "/hostile/html", "Error:", "Answer from server does not contain ANY LAYER"},
        BadAnswer{"Exception", "/hostile/xml", "Error:", "Invalid layer(s)"},
        BadAnswer{"EntityBomb", "/hostile/bomb", "Error:", "Answer from server does not contain ANY LAYER"},
        BadAnswer{"HugeCapabilities", "/hostile/hugecaps", "Error:", "larger than 16 MB"},
        BadAnswer{"ByteASecond", "/hostile/slow", "Request failed.", "no answer in 5 s"},
        BadAnswer{"NoServer", "http://127.0.0.1:1/wms", "Request failed.", ""}),
    [](const auto& i) { return std::string(i.param.name); });

TEST_F(WMSSourceDialogTest, PasswordGoesToTheSecretStore)
{
    WMSSourceDialog d;
    d.comboName->setEditText("secret");
    d.lineEdit_2->setText("http://ann:s3cret@127.0.0.1:9/wms?map=a");
    const wmssourcedef def = d.GetData();
    EXPECT_EQ(def.url, QStringLiteral("http://ann@127.0.0.1:9/wms?map=a"));
    EXPECT_EQ(appstate.secrets().retrieve(WmsUrl::secretKey(def.url)).value_or(QString()), QStringLiteral("s3cret"));
    d.pushButton_saveToHistory->click();
    QSettings settings(QStringLiteral("Velkor Software"), QStringLiteral("Vexal Viewer"));
    EXPECT_FALSE(settings.value("WMSHistory/1/Url").toString().contains("s3cret"));
}
