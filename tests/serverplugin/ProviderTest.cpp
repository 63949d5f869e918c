#include "serverplugin/ConnectionDialog.h"
#include "serverplugin/VexalPP_VexalServerManager.h"

#include "HostileServer.h"

#include "support/StandInDataServer.h"

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

#include <atomic>
#include <memory>
#include <vector>

namespace {

// The provider against the stand-in server, with every response record it publishes kept
// (the test owns them, as the viewer would).
class ProviderTest : public ::testing::Test {
protected:
    void start(const SStandInOptions& options = SStandInOptions())
    {
        ASSERT_TRUE(data.isValid() && cache.isValid());
        QStandardPaths::setTestModeEnabled(true);
        // Cleared before the provider is built, so that settings left under this key by an earlier
        // test cannot reach it.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Velkor Software", "Vexal Viewer").clear();
        server = std::make_unique<StandInDataServer>(data.path(), options);
        ASSERT_TRUE(server->started()) << server->error().toStdString();
        provider = std::make_unique<VexalPP_VexalServerManager>(std::make_unique<SessionHistoryPasswords>());
        QObject::connect(provider.get(), &cGenericPointsProvider::publishCustomMessage,
                         [this](sGenericCustomMessageOut* r) { records.emplace_back(r); });
        QObject::connect(provider.get(), &VexalPP_VexalServerManager::publishLogMessage,
                         [this](const QString& line) { log << line; });
        // The dialog's messages to the user land in a list, where a test can count and read them.
        provider->dialog()->setInformer([this](const QString&, const QString& text) { informed << text; });
    }
    QString port() const { return QString::number(server->port); }
    // Runs the event loop until at least n records have come. More than n also counts as success,
    // so a test that needs an exact number checks the size afterwards.
    bool waitForRecords(size_t n, int ms = 60000)
    {
        return QTest::qWaitFor([&] { return records.size() >= n; }, ms);
    }
    // Gives null when record i is of another kind, so callers test the pointer before using it. An
    // index past the end throws from at().
    template <class T>
    const T* record(size_t i) const
    {
        return dynamic_cast<const T*>(records.at(i).get());
    }
    QString connectionOf(size_t i) const { return records.at(i)->ConnectionId; }
    // Sends the cache folder first, then the area to fetch into it. Both records are handed to the
    // provider and not deleted here. The area runs from -1e9 to 1e9 both ways, wide enough to take
    // in the whole project.
    void download(const QString& connectionId, const QString& project)
    {
        auto* dir = new sSetVexalServerCacheDirectory_In;
        dir->cacheDirectory = cache.path() + "/";
        provider->receiveCustomMessage(dir);
        auto* area = new sSetDownloadAreaDefinition_In;
        area->cloudPMName = "area";
        area->a_DownloadArea = {-1e9, -1e9, 1e9, 1e9};
        area->projectID = project;
        area->connectionID = connectionId;
        provider->requestPoints(area);
    }

    QTemporaryDir data, cache;
    std::unique_ptr<StandInDataServer> server;
    std::unique_ptr<VexalPP_VexalServerManager> provider;
    std::vector<std::unique_ptr<sGenericCustomMessageOut>> records;
    QStringList log, informed;
};

} // namespace

TEST_F(ProviderTest, TheDialogConnectsListsProjectsShowsABoxAndAcceptsAConnection)
{
    start();
    VexalServerConnectionDialog* dialog = provider->dialog();
    auto* read = dialog->findChild<QPushButton*>("pbReadProjects");
    auto* list = dialog->findChild<QListWidget*>("listWidget");
    dialog->findChild<QLineEdit*>("lE_AddressUrl")->setText("127.0.0.1");
    dialog->findChild<QLineEdit*>("lE_AddressPort")->setText(port());
    dialog->findChild<QLineEdit*>("lE_UserName")->setText("demo");
    // The password field is still empty, so this click must give one message and no project list.
    read->click();                                   // no password
    ASSERT_EQ(informed.size(), 1);
    EXPECT_EQ(informed.first(), "Enter all connection parameters before reading projects.");

    dialog->findChild<QLineEdit*>("lE_Passwd")->setText("secret");
    read->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->count() == 2; }, 60000));
    EXPECT_TRUE(list->item(0)->text().startsWith("PRJ01:"));
    // Emits the signal directly, without a mouse event. Item 1 is the second project, which is why
    // the details record further down must name PRJ02.
    emit list->itemClicked(list->item(1));
    auto* props = dialog->findChild<QPlainTextEdit*>("ptextEditProps");
    ASSERT_TRUE(QTest::qWaitFor([&] { return props->toPlainText().contains("ZMax"); }, 60000));

    dialog->accept();
    // Accepting publishes three records in a fixed order: the connection's details, its ranges and
    // the exit status. The checks below rely on those indexes.
    ASSERT_TRUE(waitForRecords(3));
    const auto* details = record<sPublishProjectConnectionDetails_Out>(0);
    ASSERT_NE(details, nullptr);
    EXPECT_EQ(details->ConnectionId, dialog->connectionId());
    EXPECT_EQ(details->ProjectId, "PRJ02");
    EXPECT_EQ(details->Password, "secret");
    EXPECT_EQ(details->ConnectionName, "PRJ02");    // unnamed, overview 7: the project id
    // Five separators make six fields: a minimum and a maximum for each of three axes.
    EXPECT_EQ(details->ProjectBBox.count('#'), 5);
    EXPECT_NE(record<sPublishProjectRanges_Out>(1), nullptr);
    ASSERT_NE(record<sPublishDLLUIExitStatus_Out>(2), nullptr);
    EXPECT_EQ(record<sPublishDLLUIExitStatus_Out>(2)->status, 1);
    EXPECT_TRUE(record<sPublishDLLUIExitStatus_Out>(2)->ConnectionId.isEmpty());
    // The password goes to the viewer in the details record, but it must not appear in a log line.
    for (const QString& line : log)
        EXPECT_FALSE(line.contains("secret")) << line.toStdString();

    // requestUI publishes the same widget each time.
    QList<QSharedPointer<QWidget>> widgets;
    QObject::connect(provider.get(), &cGenericPointsProvider::publishGUIInterface,
                     [&](QSharedPointer<QWidget> w) { widgets << w; });
    provider->requestUI("pl_PL");
    provider->requestUI("pl_PL");
    ASSERT_EQ(widgets.size(), 2);
    EXPECT_EQ(widgets[0].data(), widgets[1].data());
    EXPECT_EQ(widgets[0].data(), dialog);
}

// Four connections are queued at once. The first and the last open and give two records each, the
// two between fail and give one each: 2 + 1 + 1 + 2 = 6. That puts the failures at indexes 2 and 3
// and the second success at 4.
TEST_F(ProviderTest, StoredConnectionsAreServedInOrderAndFailuresDoNotBlockTheQueue)
{
    start();
    provider->getAndForwardInitiateConnectionFromMW("127.0.0.1", port(), "demo", "secret", "first", "PRJ01", "3");
    provider->getAndForwardInitiateConnectionFromMW("127.0.0.1", port(), "demo", "wrong", "refused", "PRJ01", "0");
    // PRJ is only the beginning of the names the server lists, so this checks that a project must
    // match as a whole.
    provider->getAndForwardInitiateConnectionFromMW("127.0.0.1", port(), "demo", "secret", "prefix", "PRJ", "0");
    // The last argument is the overview as text: "3" arrives as 3 in the record, while "x", which
    // is no number, arrives as 0.
    provider->getAndForwardInitiateConnectionFromMW("127.0.0.1", port(), "demo", "secret", "second", "prj02", "x");
    // Each stored connection ends with its record; with the queue empty none is left to come.
    ASSERT_TRUE(QTest::qWaitFor([&] { return records.size() >= 6 && provider->queuedProjects() == 0; }, 60000)) << [&] {
        // Evaluated only when the wait fails: the kinds of the records that did come, then the
        // log.
        QStringList seen;
        for (const auto& r : records)
            seen << QString::number(r->ResponseType);
        return (seen.join(",") + "\n" + log.join("\n")).toStdString();
    }();
    ASSERT_EQ(records.size(), 6u);
    const auto* first = record<sPublishProjectConnectionDetails_Out>(0);
    const auto* second = record<sPublishProjectConnectionDetails_Out>(4);
    // The two that could not be opened are told to the viewer, each with its reason.
    const auto* refused = record<sPublishFailure_Out>(2);
    const auto* prefix = record<sPublishFailure_Out>(3);
    ASSERT_TRUE(refused && prefix);
    EXPECT_TRUE(refused->FileName.isEmpty());
    EXPECT_TRUE(refused->Messages.join("").contains("refused")) << refused->Messages.join("").toStdString();
    EXPECT_TRUE(refused->Messages.join("").contains("Invalid credentials"));
    EXPECT_TRUE(prefix->Messages.join("").contains("project PRJ is not on the server"));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->ConnectionName, "first");
    EXPECT_EQ(first->OVIndex, 3);
    EXPECT_EQ(second->ConnectionName, "second");
    EXPECT_EQ(second->ProjectId, "PRJ02");   // asked for as prj02: the server's spelling
    EXPECT_EQ(second->OVIndex, 0);
    // The same login is reused: one connection id for both.
    EXPECT_EQ(first->ConnectionId, second->ConnectionId);
    EXPECT_EQ(record<sPublishDLLUIExitStatus_Out>(1)->status, 1);
    EXPECT_EQ(provider->queuedProjects(), 0);
    EXPECT_EQ(log.filter("not opened").size(), 2);
}

TEST_F(ProviderTest, ADownloadOverASlowSplitServerAnnouncesBeginProgressAndItsFiles)
{
    SStandInOptions options;
    // Makes the server hold back its replies and send them in pieces of 40 bytes, so the client
    // has to join a reply from several reads.
    options.extra = {"--reply-delay", "300", "--chunk-bytes", "40", "--chunk-delay", "100"};
    start(options);
    provider->getAndForwardInitiateConnectionFromMW("127.0.0.1", port(), "demo", "secret", "c", "PRJ01", "0");
    ASSERT_TRUE(waitForRecords(2, 30000));
    // Copied before clear(), which destroys the record that holds the id. Clearing also makes
    // index 0 the first record of the download.
    const QString id = connectionOf(0);
    records.clear();
    download(id, "PRJ01");
    // The number of progress records is not fixed, so the wait looks for the end record by its
    // kind at the back of the list.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !records.empty() && records.back()->ResponseType == PublishFileDownloadEnd; }, 60000));
    ASSERT_NE(record<sPublishFileDownoloadBegin_Out>(0), nullptr);
    const QString name = record<sPublishFileDownoloadBegin_Out>(0)->FileName;
    EXPECT_TRUE(name.startsWith("area_"));
    const auto* end = dynamic_cast<const sPublishFileDownloadEnd_Out*>(records.back().get());
    EXPECT_EQ(end->FileName, name);
    ASSERT_FALSE(end->contentFiles.isEmpty());
    EXPECT_FALSE(end->contentFiles.filter(".cache").isEmpty());
    // The record just before the end must report 100 percent. At least two records exist here,
    // since index 0 was found to be the begin record and the last one is the end record.
    const auto* last = dynamic_cast<const sPublishDownloadProgress_Out*>(records.at(records.size() - 2).get());
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->Progress, 100);
    EXPECT_EQ(last->FileName, name);

    // An area with no data ends at once with no files.
    records.clear();
    auto* area = new sSetDownloadAreaDefinition_In;
    area->cloudPMName = "nothing";
    area->a_DownloadArea = {0, 0, 1, 1};
    area->projectID = "PRJ01";
    area->connectionID = id;
    provider->requestPoints(area);
    ASSERT_TRUE(waitForRecords(1, 30000));
    // Record 0 is already the end: with nothing to fetch, no begin or progress record comes before
    // it.
    const auto* none = record<sPublishFileDownloadEnd_Out>(0);
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(none->contentFiles.isEmpty());
}

TEST_F(ProviderTest, RequestRecordsOfUnknownTypesAreReleasedWithoutEffect)
{
    start();
    provider->receiveCustomMessage(new sGenericCustomMessageIn(0));
    provider->receiveCustomMessage(new sGenericCustomMessageIn(9));
    provider->receiveCustomMessage(new sGenericCustomMessageIn(AbortDownloads));
    // An area record has an effect through requestPoints(); sent this way, it must start no
    // download.
    provider->receiveCustomMessage(new sSetDownloadAreaDefinition_In);
    // Only the abort answers: it always ends the viewer's downloading state. (Its answer may
    // take a while on a busy machine; nothing else may follow it: a second abort's answer is
    // the next record.)
    ASSERT_TRUE(waitForRecords(1));
    provider->receiveCustomMessage(new sGenericCustomMessageIn(AbortDownloads));
    ASSERT_TRUE(waitForRecords(2));
    ASSERT_EQ(records.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        ASSERT_NE(record<sPublishFileDownloadEnd_Out>(i), nullptr) << i;
        EXPECT_EQ(record<sPublishFileDownloadEnd_Out>(i)->FileName, "aborting") << i;
    }
    EXPECT_EQ(VexalPP_VexalServerManager().queuedProjects(), 0);
}

// Runs two downloads over one connection. In the first, one of two files is missing, and the other
// must still be delivered. In the second the file list never comes, which costs the whole
// connection.
TEST(ProviderFailures, ADownloadNamesTheFilesThatFailedAndATimedOutListFailsTheDownload)
{
    QTemporaryDir cache;
    SHostileScript script;
    // Written by the test's thread and read by the server's, hence atomic. The reply function
    // needs the port before the server exists, so it holds a reference that is filled in later.
    // Declared before the server, it is destroyed after the server's thread has ended.
    std::atomic<quint16> httpPort{0};
    script.reply = [&httpPort](const QByteArray& line) {
        if (line.startsWith("myprojects2"))
            return SHostilePlan{"PRJ01:a;\n"};
        if (line.startsWith("PROJECTAREA2"))
            return SHostilePlan{"1000:2000:3000:4000:1:2;\n"};
        // The project's name ends the list request, so a download of SLOW meets silence while one
        // of PRJ01 falls through to the file list below.
        if (line.endsWith(" SLOW")) {
            SHostilePlan silent;
            silent.silent = true;
            return silent;
        }
        const QByteArray base = "http://127.0.0.1:" + QByteArray::number(httpPort.load()) + "/files/";
        return SHostilePlan{base + "good_0_0_0.cache;" + base + "gone_0_0_0.cache;\n"};
    };
    // Only the good file gets a plan; the gone one, though listed, falls to the server's 404
    // answer.
    script.http.insert("/files/good_0_0_0.cache", SHostilePlan{httpResponse("cube")});
    HostileServer server(script);
    httpPort = server.httpPort();   // read by the server's thread only after the login

    VexalPP_VexalServerManager provider(std::make_unique<SessionHistoryPasswords>());
    ServerLineProtocol::SLimits limits;
    // Short enough that the silent list fails soon, long enough that a busy machine's server
    // answers the others within them.
    limits.firstByteMs = 5000;
    limits.replyMs = 8000;
    provider.setLimits(limits, SDownloadLimits());
    std::vector<std::unique_ptr<sGenericCustomMessageOut>> records;
    QObject::connect(&provider, &cGenericPointsProvider::publishCustomMessage,
                     [&](sGenericCustomMessageOut* r) { records.emplace_back(r); });
    provider.getAndForwardInitiateConnectionFromMW("127.0.0.1", server.portText(), "demo", "pw", "c", "PRJ01", "0");
    ASSERT_TRUE(QTest::qWaitFor([&] { return records.size() >= 2; }, 60000));
    const QString id = records.front()->ConnectionId;
    records.clear();

    // The project need not be one the server listed: SLOW is not, and its request goes out all the
    // same.
    const auto download = [&](const QString& project) {
        auto* dir = new sSetVexalServerCacheDirectory_In;
        dir->cacheDirectory = cache.path() + "/";
        provider.receiveCustomMessage(dir);
        auto* area = new sSetDownloadAreaDefinition_In;
        area->cloudPMName = "area";
        area->a_DownloadArea = {0, 0, 1, 1};
        area->projectID = project;
        area->connectionID = id;
        provider.requestPoints(area);
    };
    const auto ended = [&] {
        return std::any_of(records.begin(), records.end(),
                           [](const auto& r) { return r->ResponseType == PublishFileDownloadEnd; });
    };

    download("PRJ01");
    ASSERT_TRUE(QTest::qWaitFor(ended, 60000));
    // The failure comes right before the end record and bears the same name, so the viewer can
    // tell which download it belongs to.
    const auto* failure = dynamic_cast<const sPublishFailure_Out*>(records.at(records.size() - 2).get());
    ASSERT_NE(failure, nullptr);
    const auto* end = dynamic_cast<const sPublishFileDownloadEnd_Out*>(records.back().get());
    EXPECT_EQ(failure->FileName, end->FileName);
    ASSERT_EQ(failure->Messages.size(), 1);
    EXPECT_EQ(failure->Messages.first(), "gone_0_0_0.cache: HTTP status 404");
    // One failed file does not spoil the rest: the end record still lists the file that arrived.
    ASSERT_EQ(end->contentFiles.size(), 1);
    EXPECT_TRUE(end->contentFiles.first().startsWith("goods"));   // the name it was stored under

    // The file list never comes: the download ends without files, and says why; the
    // connection, out of step with its server, is closed, and the viewer is told so.
    records.clear();
    download("SLOW");
    ASSERT_TRUE(QTest::qWaitFor([&] { return records.size() >= 3u; }, 60000));
    // Exactly three, in this order: the failure with its reason, the end of the download without
    // files, then the loss of the connection.
    ASSERT_EQ(records.size(), 3u);
    const auto* lost = dynamic_cast<const sPublishFailure_Out*>(records.front().get());
    ASSERT_NE(lost, nullptr);
    EXPECT_TRUE(lost->Messages.join("").contains("no reply to \"DATARECTPRJ2\"")) << lost->Messages.join("").toStdString();
    EXPECT_TRUE(lost->Messages.join("").contains("127.0.0.1:" + server.portText()));
    const auto* listEnd = dynamic_cast<const sPublishFileDownloadEnd_Out*>(records.at(1).get());
    ASSERT_NE(listEnd, nullptr);
    EXPECT_TRUE(listEnd->contentFiles.isEmpty());
    const auto* closed = dynamic_cast<const sPublishConnectionLost_Out*>(records.back().get());
    ASSERT_NE(closed, nullptr);
    // The id is the one given when the connection was opened, so the viewer knows which of its
    // connections is gone.
    EXPECT_EQ(closed->ConnectionId, id);
    EXPECT_TRUE(closed->Reason.contains("no reply to \"DATARECTPRJ2\"")) << closed->Reason.toStdString();
}
