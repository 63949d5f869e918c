/*
 * Runs the cloud file converter on a server download and checks the merged cache it leaves and the
 * signals it emits. The fixture writes sample cubes under a temporary cache root and collects a
 * URL for each, which a test stores as the download's list. Each job runs to its end inside the
 * call, so the signal spies are read straight after it. The first test sends three converters over
 * one cache, each depending on the state left by the one before; the second covers input that must
 * end in an error.
 */
#include "PointsConversion/CloudFileConverter.h"

#include "PointsInternal/CacheBoxFile.h"
#include "PointsInternal/ServerDownloadList.h"
#include "PointsInternal/cacheTools.h"
#include "SampleSurvey/Cubes/SurveyCubes.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ::testing::HasSubstr;

namespace {

// A server download as the plug-in leaves it: the cube files of one server cache in the
// download folder (under the first four digits of their name) and the list of the files'
// URLs named after the download.
class ServerDownloadConversion : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so nothing is written outside a
        // valid temporary folder.
        ASSERT_TRUE(dir.isValid());
        root = dir.filePath("cache");
        // Set through no converter object, so it has to come before any job or path lookup that
        // depends on the root.
        cacheTools::setCacheRoot(root);
        downloads = root + "/VexalServerCache/Downloaded/";
        const QString name = "0123456789abcdef0123456789abcdef";
        SampleSurveyOptions options;
        options.pointCount = 3000;
        cubes = writeSurveyCubes(downloads + "0123/" + name, options, 2);
        for (const QString& path : cubes.cubeFiles)
            urls << "http://127.0.0.1:1/files/" + name + "/" + QFileInfo(path).fileName();
        urls << "http://127.0.0.1:1/files/" + name + "/" + name + ".box";
    }
    // Gives a path without extension, to which the tests add ".box". For "area7" the name is made
    // from "area7.hdr", and its first four characters name the subfolder.
    QString mergedBase(const QString& download) const
    {
        const QString target = cacheTools::getEncryptedFileName(download + ".hdr");
        return root + "/VexalServerCache/Temp/" + target.left(4) + "/" + target;
    }
    void run(CloudFileConverter& job, const QString& entry)
    {
        // The entry loses only its last suffix: "area7.hdr" becomes "area7", and mergedBase puts
        // ".hdr" back before making the name.
        job.setSource(etLoaded, entry, mergedBase(QFileInfo(entry).completeBaseName()));
        job.run();
    }

    QTemporaryDir dir;
    QString root, downloads;
    SurveyCubes cubes;
    QStringList urls;
};

} // namespace

TEST_F(ServerDownloadConversion, MergesTheListedCubesIntoTheEntrysCacheAndConsumesTheList)
{
    const QString list = ServerDownloadList::listPath(downloads, "area7");
    // The extra entry matches no cube written by SetUp; the point and cube counts checked below
    // must come out as if it were absent.
    ServerDownloadList::write(list, urls + QStringList{"x/other.CACHE"});
    CloudFileConverter job;
    // Spies record only what is emitted after they are attached, so they are created before the
    // run.
    QSignalSpy converted(&job, &CloudFileConverter::converted);
    QSignalSpy progress(&job, &CloudFileConverter::progressChanged);
    QSignalSpy error(&job, &CloudFileConverter::error);
    run(job, "area7.hdr");

    ASSERT_EQ(converted.size(), 1) << (error.isEmpty() ? "" : error.first().first().toString().toStdString());
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.first().first().toString(), "[2/2 - 0%]");
    EXPECT_FALSE(QFileInfo::exists(list));
    const std::optional<SCacheBox> box = CacheBoxFile::read(mergedBase("area7") + ".box");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->pointsCount, cubes.points);
    QDir merged(QFileInfo(mergedBase("area7")).path());
    EXPECT_EQ(merged.entryList({"*.cache"}, QDir::Files).size(), cubes.cubeFiles.size());

    // Read again with the list consumed: nothing merged, the cache stays as it was.
    CloudFileConverter again;
    QSignalSpy convertedAgain(&again, &CloudFileConverter::converted);
    run(again, "area7.hdr");
    EXPECT_EQ(convertedAgain.size(), 1);
    ASSERT_TRUE(CacheBoxFile::read(mergedBase("area7") + ".box"));
    EXPECT_EQ(CacheBoxFile::read(mergedBase("area7") + ".box")->pointsCount, cubes.points);

    // A merged cube cut short: there is no source to build it from again, so the file is named
    // and nothing is drawn from the cache.
    const QString cube = merged.filePath(merged.entryList({"*.cache"}, QDir::Files).first());
    // Cuts the cube to its first 100 bytes while its name and the box file stay in place.
    ASSERT_TRUE(QFile::resize(cube, 100));
    CloudFileConverter garbled;
    QSignalSpy convertedGarbled(&garbled, &CloudFileConverter::converted);
    QSignalSpy said(&garbled, &CloudFileConverter::publishPossibilityPointCloudError);
    run(garbled, "area7.hdr");
    EXPECT_EQ(convertedGarbled.size(), 0);
    ASSERT_EQ(said.size(), 1);
    EXPECT_THAT(said.first().first().toString().toStdString(), HasSubstr(cube.toStdString()));
}

TEST_F(ServerDownloadConversion, BrokenListsAndEmptyNamesAreReportedByName)
{
    CloudFileConverter empty;
    QSignalSpy emptyError(&empty, &CloudFileConverter::error);
    // Called directly because run() would derive the target from the empty name; here only the
    // entry is missing.
    empty.setSource(etLoaded, "", mergedBase("x"));
    empty.run();
    ASSERT_EQ(emptyError.size(), 1);
    EXPECT_EQ(emptyError.first().first().toString(), "No filename specified");

    QDir().mkpath(downloads);
    QFile bad(downloads + "lying.prehdr");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write(QByteArray::fromHex("7fffffff"));
    // Closing flushes the four bytes to disk before the converter opens the list.
    bad.close();
    CloudFileConverter job;
    QSignalSpy error(&job, &CloudFileConverter::error);
    QSignalSpy converted(&job, &CloudFileConverter::converted);
    run(job, "lying.hdr");
    ASSERT_EQ(error.size(), 1);
    // The message has to name the list file, although the job was given "lying.hdr".
    EXPECT_THAT(error.first().first().toString().toStdString(), HasSubstr("lying.prehdr"));
    EXPECT_EQ(converted.size(), 0);
}
