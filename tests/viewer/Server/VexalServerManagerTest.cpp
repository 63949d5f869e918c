// The viewer's server binding: the plug-in library loaded from the build and its dialog;
// without the library every request says so and sends nothing; the ends of downloads write
// their file lists or end the downloading state. (The run with the stand-in data server is
// the main window's end-to-end test.)
#include "Server/Binding/VexalServerManager.h"

#include "PointProviders/VexalPP_Generic/GenericMessages.h"
#include "PointsInternal/ServerDownloadList.h"
#include "Settings/ViewerState.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

const QString kPlugin = QStringLiteral(VX_SERVER_PLUGIN_DIR "/VexalPP_VexalServer");

} // namespace

TEST(ServerBinding, ThePluginsDialogIsShownOnRequestTheSameOneEachTime)
{
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir root;
    appstate.usedLocale = "en_US";
    VexalServerManager manager(root.path(), "en", nullptr, kPlugin);
    QSignalSpy status(&manager, &VexalServerManager::publishStatusMessage);
    manager.set_QS_RequestUI();
    ASSERT_TRUE(manager.hasProvider());
    QWidget* dialog = manager.pluginDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    manager.set_QS_RequestUI();
    EXPECT_EQ(manager.pluginDialog(), dialog);
    EXPECT_EQ(status.size(), 0);
    dialog->close();
}

TEST(ServerBinding, WithoutThePluginEachRequestSaysSoAndNothingIsSent)
{
    VexalServerManager manager(QDir::tempPath(), "en", nullptr, QDir::tempPath() + "/no-such-plugin");
    QSignalSpy status(&manager, &VexalServerManager::publishStatusMessage);
    int sent = 0;
    const auto count = [&sent](sGenericCustomMessageIn* record) {
        ++sent;
        delete record;
    };
    QObject::connect(&manager, &VexalServerManager::requestData, count);
    QObject::connect(&manager, &VexalServerManager::publishCacheDirectoryPath, count);
    QObject::connect(&manager, &VexalServerManager::publishAbort, count);

    manager.set_QS_RequestUI();
    manager.getAndForwardInitiateConnectionFromMW("h", "1", "u", "p", "n", "P", "0");
    EXPECT_FALSE(manager.isLoaded());
    EXPECT_EQ(manager.pluginDialog(), nullptr);
    ASSERT_EQ(status.size(), 2);   // each attempt loads again, and says why it failed
    EXPECT_TRUE(status.first().first().toString().startsWith("The server plug-in is not available"));
    EXPECT_EQ(status.first().at(1).value<MessageLevel>(), mlError);

    manager.emitSetRequestArea("n", SDoubleBBox(), "id", "P", "0");
    manager.emitAbortRequest();
    EXPECT_EQ(sent, 0);
}

TEST(ServerBinding, EndsOfDownloadsWriteTheirListOrEndTheDownloadingState)
{
    QTemporaryDir root;
    VexalServerManager manager(root.path(), "en", nullptr, root.path() + "/none");
    QDir().mkpath(manager.cacheDirectory());
    QSignalSpy arrived(&manager, &VexalServerManager::publishCacheDisplayRequest);
    QSignalSpy ended(&manager, &VexalServerManager::downloadingEnded);
    QSignalSpy status(&manager, &VexalServerManager::publishStatusMessage);

    auto* end = new sPublishFileDownloadEnd_Out;
    end->FileName = "area";
    end->contentFiles = {"a_0_0_0.cache", "b", "c"};
    manager.collectCustomResponses(end);
    ASSERT_EQ(arrived.size(), 1);
    EXPECT_EQ(status.first().first().toString(), "Server has returned 3 data files for area");
    EXPECT_EQ(QFileInfo(manager.cacheDirectory() + "area.prehdr").size(), 4 + 3 * 4 + 2 * (13 + 1 + 1));

    for (const char* name : {"empty", "../escape", "aborting"}) {
        auto* r = new sPublishFileDownloadEnd_Out;
        r->FileName = name;
        if (QString(name) == "../escape")
            r->contentFiles = {"x"};
        manager.collectCustomResponses(r);
    }
    EXPECT_EQ(arrived.size(), 1);
    EXPECT_EQ(ended.size(), 3);   // no data, a refused name, an abort
    EXPECT_FALSE(QFileInfo::exists(root.path() + "/VexalServerCache/escape.prehdr"));
    EXPECT_EQ(status.at(1).at(1).value<MessageLevel>(), mlWarning);
    EXPECT_EQ(status.at(2).at(1).value<MessageLevel>(), mlError);
}

TEST(ServerBinding, FailuresAreNamedWithTheirDownloadInsteadOfNoData)
{
    QTemporaryDir root;
    VexalServerManager manager(root.path(), "en", nullptr, root.path() + "/none");
    QDir().mkpath(manager.cacheDirectory());
    QSignalSpy arrived(&manager, &VexalServerManager::publishCacheDisplayRequest);
    QSignalSpy ended(&manager, &VexalServerManager::downloadingEnded);
    QSignalSpy status(&manager, &VexalServerManager::publishStatusMessage);
    QSignalSpy progress(&manager, &VexalServerManager::progresCacheDisplayRequest);
    QSignalSpy failed(&manager, &VexalServerManager::failedCacheDisplayRequest);
    const auto failure = [&](const QString& name, const QStringList& messages) {
        auto* r = new sPublishFailure_Out;
        r->FileName = name;
        r->Messages = messages;
        manager.collectCustomResponses(r);
    };
    const auto end = [&](const QString& name, const QStringList& files) {
        auto* r = new sPublishFileDownloadEnd_Out;
        r->FileName = name;
        r->contentFiles = files;
        manager.collectCustomResponses(r);
    };

    // Some files failed: the download goes on with the others, and says which and why.
    failure("part", {"b_0_0_0.cache: HTTP status 404", "c_0_0_0.cache: stalled: no data for 60 s"});
    EXPECT_EQ(status.size(), 0);   // told with the download's end
    end("part", {"a_0_0_0.cache"});
    ASSERT_EQ(status.size(), 1);
    EXPECT_EQ(status.last().first().toString(),
              "Server has returned 1 data files for part; 2 failed: b_0_0_0.cache: HTTP status 404; "
              "c_0_0_0.cache: stalled: no data for 60 s");
    EXPECT_EQ(status.last().at(1).value<MessageLevel>(), mlWarning);
    EXPECT_EQ(arrived.size(), 1);

    // Nothing could be had: an error naming why, never "NO DATA".
    failure("lost", {"Server srv:45654: no reply to \"DATARECTPRJ2\" within 30 s"});
    end("lost", {});
    EXPECT_EQ(status.last().first().toString(),
              "The server download lost failed: Server srv:45654: no reply to \"DATARECTPRJ2\" within 30 s");
    EXPECT_EQ(status.last().at(1).value<MessageLevel>(), mlError);
    EXPECT_EQ(ended.size(), 1);
    // Only the download that kept files reached 100 %; the other's row is told it failed.
    ASSERT_EQ(progress.size(), 1);
    EXPECT_EQ(progress[0][0].toString(), "part");
    ASSERT_EQ(failed.size(), 1);
    EXPECT_EQ(failed[0][0].toString(), "lost");
    EXPECT_EQ(failed[0][1].toString(), status.last().first().toString());

    // A failure of no download (a stored connection not opened) is told at once.
    failure(QString(), {"The server connection office (srv:45654) was not opened: refused"});
    EXPECT_EQ(status.last().first().toString(), "The server connection office (srv:45654) was not opened: refused");
    EXPECT_EQ(arrived.size(), 1);
}
