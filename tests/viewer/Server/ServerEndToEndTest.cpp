// The viewer's server binding, the plug-in library loaded from the build and the stand-in
// data server on loopback: a stored connection is opened, the project's box comes back, an
// area is downloaded over HTTP, its file list is written and merged into the download's
// cache.
#include "Server/Binding/VexalServerManager.h"

#include "PointProviders/VexalPP_Generic/GenericMessages.h"
#include "PointsConversion/CloudFileConverter.h"
#include "PointsInternal/CacheBoxFile.h"
#include "PointsInternal/ServerDownloadList.h"
#include "PointsInternal/cacheTools.h"
#include "Settings/ViewerState.h"

#include "support/StandInDataServer.h"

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

TEST(ServerEndToEnd, AStoredConnectionDownloadsAnAreaThatIsMergedIntoItsCache)
{
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir data, root;
    ASSERT_TRUE(data.isValid() && root.isValid());
    SStandInOptions options;
    options.points = 3000;
    StandInDataServer server(data.path(), options);
    ASSERT_TRUE(server.started()) << server.error().toStdString();
    cacheTools::setCacheRoot(root.path());
    appstate.usedLocale = "en_US";

    VexalServerManager manager(root.path(), "en", nullptr, kPlugin);
    QSignalSpy details(&manager, &VexalServerManager::publish_QS_ConnectionSettings);
    QSignalSpy exitStatus(&manager, &VexalServerManager::publish_QS_UI_ExitStatus);
    QSignalSpy started(&manager, &VexalServerManager::startedCacheDisplayRequest);
    QSignalSpy arrived(&manager, &VexalServerManager::publishCacheDisplayRequest);
    QSignalSpy status(&manager, &VexalServerManager::publishStatusMessage);

    manager.getAndForwardInitiateConnectionFromMW("127.0.0.1", QString::number(server.port), "demo", "secret", "survey",
                                                  "PRJ01", "0");
    ASSERT_TRUE(manager.isLoaded());
    ASSERT_TRUE(manager.hasProvider());
    ASSERT_TRUE(QTest::qWaitFor([&] { return exitStatus.size() == 1; }, 30000));
    ASSERT_EQ(details.size(), 1);
    const QString connectionId = details.first().at(0).toString();
    EXPECT_EQ(details.first().at(5).toString(), "PRJ01");
    EXPECT_EQ(details.first().at(6).toString(), "survey");
    SDoubleBBox box;
    ASSERT_TRUE(SDoubleBBox_fromString(box, details.first().at(7).toString()));
    EXPECT_GT(box.m_XMax, box.m_XMin);

    manager.emitSetRequestArea("survey", box, connectionId, "PRJ01", "0");
    ASSERT_TRUE(QTest::qWaitFor([&] { return arrived.size() == 1; }, 60000)) << status.size();
    ASSERT_EQ(started.size(), 1);
    const QString name = arrived.first().first().toString();
    EXPECT_EQ(started.first().first().toString(), name);
    const QString list = ServerDownloadList::listPath(manager.cacheDirectory(), name);
    ASSERT_TRUE(QFileInfo::exists(list));
    EXPECT_FALSE(ServerDownloadList::read(list).filter(".cache").isEmpty());

    // The download's entry is converted: its cubes are merged into its own cache.
    CloudFileConverter job;
    const QString target = cacheTools::getEncryptedFileName(name + ".hdr");
    const QString base = root.path() + "/VexalServerCache/Temp/" + target.left(4) + "/" + target;
    job.setSource(etLoaded, name + ".hdr", base);
    QSignalSpy converted(&job, &CloudFileConverter::converted);
    job.run();
    ASSERT_EQ(converted.size(), 1);
    const std::optional<SCacheBox> merged = CacheBoxFile::read(base + ".box");
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->pointsCount, 3000);
    EXPECT_FALSE(QFileInfo::exists(list));

    // The dialog: shown on request, the same one each time.
    manager.set_QS_RequestUI();
    QWidget* dialog = manager.pluginDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    manager.set_QS_RequestUI();
    EXPECT_EQ(manager.pluginDialog(), dialog);
    dialog->close();
}

TEST(ServerEndToEnd, WithoutThePluginNothingHappens)
{
    VexalServerManager manager(QDir::tempPath(), "en", nullptr, QDir::tempPath() + "/no-such-plugin");
    manager.set_QS_RequestUI();
    manager.getAndForwardInitiateConnectionFromMW("h", "1", "u", "p", "n", "P", "0");
    EXPECT_FALSE(manager.isLoaded());
    EXPECT_EQ(manager.pluginDialog(), nullptr);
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
