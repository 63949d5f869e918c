// The record of the work a viewer holds that no file keeps: what a viewer that ended without a
// word left is said once by the next one, every kind of part with its name (names holding
// line breaks and tabs whole); a viewer that still runs keeps its record; one that ends as it
// should leaves nothing.
#include "Settings/UnsavedWorkRecord.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

UnsavedWork everyKind()
{
    UnsavedWork work;
    work.changedMarkerFiles = {"/data/marks.txt", "/data/two\nlines\tand a tab.kml"};
    work.ownMarkersChanged = true;
    work.renamedGroups = {"Poles \u2192 Masts"};
    work.sheetItemsChanged = true;
    work.changedWmsSources = {"Orthophoto"};
    work.editedClouds = {"/data/survey.las"}; // said by its cache's own mark
    work.exportsRunning = 2;                 // ends with the viewer
    return work;
}

// A viewer that holds `work` and is gone without its destructor (as a kill leaves it).
void viewerKilledHolding(const QString& folder, const UnsavedWork& work)
{
    const pid_t child = ::fork();
    if (child == 0) {
        auto* record = new UnsavedWorkRecord; // never destroyed
        record->begin(folder);
        record->hold(work);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
}

} // namespace

TEST(UnsavedWorkRecord, WhatAViewerLeftIsSaidOnceByTheNextNamingEveryPart)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    viewerKilledHolding(dir.path(), everyKind());
    ASSERT_FALSE(HasFailure());

    UnsavedWorkRecord next;
    EXPECT_TRUE(next.begin(dir.path()).isEmpty()) << "no save was under way";
    const QStringList said = next.takeLost();
    ASSERT_EQ(said.size(), 6) << said.join('\n').toStdString();
    EXPECT_TRUE(said[0].startsWith("The marker changes of /data/marks.txt were kept by no file"));
    EXPECT_TRUE(said[1].startsWith("The marker changes of /data/two\nlines\tand a tab.kml were kept")) << said[1].toStdString();
    EXPECT_TRUE(said[2].startsWith("Markers placed, renamed or deleted outside marker files"));
    EXPECT_TRUE(said[3].contains("Poles \u2192 Masts"));
    EXPECT_TRUE(said[4].startsWith("Items of the sheet"));
    EXPECT_TRUE(said[5].contains("Orthophoto"));
    for (const QString& line : said)
        EXPECT_FALSE(line.contains("survey.las") || line.contains("export")) << line.toStdString();

    EXPECT_TRUE(next.takeLost().isEmpty()) << "taken once";
    UnsavedWorkRecord after;
    after.begin(dir.path());
    EXPECT_TRUE(after.takeLost().isEmpty()) << "said once";
}

TEST(UnsavedWorkRecord, ARunningViewersRecordStaysAndOneThatEndsLeavesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        UnsavedWorkRecord running;
        running.begin(dir.path());
        running.hold(everyKind());
        UnsavedWorkRecord other;
        other.begin(dir.path());
        EXPECT_TRUE(other.takeLost().isEmpty()) << "the running viewer's record is its own";
        // Work kept again: the record says nothing any more.
        running.hold(UnsavedWork());
    }
    EXPECT_TRUE(QDir(dir.filePath("unsaved-work")).entryList(QDir::Files | QDir::Hidden).isEmpty());
    viewerKilledHolding(dir.path(), UnsavedWork());
    UnsavedWorkRecord next;
    next.begin(dir.path());
    EXPECT_TRUE(next.takeLost().isEmpty()) << "a viewer that held nothing lost nothing";
}
