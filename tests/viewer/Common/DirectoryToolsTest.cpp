/*
 * Pins down what the DirectoryTools helpers delete, keep and report, using real files, links and
 * permissions in a temporary folder. Symbolic links are the recurring concern: a removal may take
 * a link but must not reach the files behind it. The two removal functions differ at the edges:
 * removeDirectory fails on a missing path and deletes a link it is given, while removeOwnedTree
 * succeeds on a missing path and refuses a link.
 */
#include "Common/DirectoryTools.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// Creates the file but not its parent folder, so callers make the folders first. The ASSERT
// returns from this helper alone: the test is marked failed, yet its body runs on.
void touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write("x");
}

} // namespace

TEST(DirectoryTools, ClearDirectoryRemovesOnlyDottedPlainFiles)
{
    QTemporaryDir tmp;
    touch(tmp.filePath("a.txt"));
    touch(tmp.filePath("README"));
    // The folder's name has a dot too, so it survives only because it is a directory, while README
    // survives for want of a dot.
    ASSERT_TRUE(QDir(tmp.path()).mkdir("b.c"));
    DirectoryTools::clearDirectory(tmp.path());
    EXPECT_FALSE(QFile::exists(tmp.filePath("a.txt")));
    EXPECT_TRUE(QFile::exists(tmp.filePath("README")));
    EXPECT_TRUE(QDir(tmp.filePath("b.c")).exists());
}

TEST(DirectoryTools, RemoveDirectoryOfMissingDirectoryFails)
{
    QTemporaryDir tmp;
    EXPECT_FALSE(DirectoryTools::removeDirectory(tmp.filePath("missing")));
    EXPECT_TRUE(QDir(tmp.path()).exists());
}

TEST(DirectoryTools, RemoveDirectoryRemovesTreeButNotWhatALinkPointsTo)
{
    QTemporaryDir tmp;
    QDir root(tmp.path());
    ASSERT_TRUE(root.mkpath("tree/sub/deeper"));
    ASSERT_TRUE(root.mkpath("outside"));
    touch(tmp.filePath("tree/sub/deeper/f.bin"));
    // A hidden entry missed by the listing would keep the folder from being empty, and its removal
    // would fail.
    touch(tmp.filePath("tree/.hidden"));
    touch(tmp.filePath("outside/keep.las"));
    ASSERT_TRUE(QFile::link(tmp.filePath("outside"), tmp.filePath("tree/link")));

    EXPECT_TRUE(DirectoryTools::removeDirectory(tmp.filePath("tree")));
    EXPECT_FALSE(root.exists("tree"));
    EXPECT_TRUE(QFile::exists(tmp.filePath("outside/keep.las")));
}

TEST(DirectoryTools, RemoveDirectoryGivenALinkRemovesOnlyTheLink)
{
    // An export directory whose "cloud" folder is a link to the user's data.
    QTemporaryDir tmp;
    QDir root(tmp.path());
    ASSERT_TRUE(root.mkpath("data"));
    touch(tmp.filePath("data/survey.las"));
    ASSERT_TRUE(QFile::link(tmp.filePath("data"), tmp.filePath("cloud")));

    EXPECT_TRUE(DirectoryTools::removeDirectory(tmp.filePath("cloud")));
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("cloud")));
    // exists() follows links and is false for a dangling one as well, so this second check is what
    // shows the link itself is gone.
    EXPECT_FALSE(QFileInfo(tmp.filePath("cloud")).isSymLink());
    EXPECT_TRUE(QFile::exists(tmp.filePath("data/survey.las")));
}

TEST(DirectoryTools, RemoveDirectoryStopsAtAnEntryItCannotRemove)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may remove anything: no undeletable file to make";
    QTemporaryDir tmp;
    QDir root(tmp.path());
    ASSERT_TRUE(root.mkpath("tree/locked"));
    touch(tmp.filePath("tree/locked/stuck.txt"));
    // Without write permission on the folder its entries can still be listed but not unlinked,
    // which makes stuck.txt undeletable.
    QFile::setPermissions(tmp.filePath("tree/locked"), QFile::ReadOwner | QFile::ExeOwner);

    EXPECT_FALSE(DirectoryTools::removeDirectory(tmp.filePath("tree")));
    EXPECT_TRUE(QFile::exists(tmp.filePath("tree/locked/stuck.txt")));
    // Write permission comes back so that QTemporaryDir can delete its contents when the test
    // ends.
    QFile::setPermissions(tmp.filePath("tree/locked"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST(DirectoryTools, ScanFindsFilesIgnoringCaseAtAnyDepthButNeverDirectories)
{
    QTemporaryDir tmp;
    QDir root(tmp.path());
    ASSERT_TRUE(root.mkpath("a/b/c"));
    ASSERT_TRUE(root.mkpath("x/mission.txt")); // a directory of that name
    touch(tmp.filePath("a/b/c/MISSION.txt"));
    touch(tmp.filePath("a/other.txt"));

    const QStringList found = DirectoryTools::scanDirForFiles(root, "mission.TXT");
    // Stops the test on an empty list, on which first() must not be called.
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first(), tmp.filePath("a/b/c/MISSION.txt"));
}

TEST(DirectoryTools, RemoveOwnedTreeRemovesOurFolderWithoutFollowingLinks)
{
    QTemporaryDir tmp;
    QDir root(tmp.path());
    ASSERT_TRUE(root.mkpath("old/sub"));
    ASSERT_TRUE(root.mkpath("victim"));
    touch(tmp.filePath("victim/precious.dat"));
    touch(tmp.filePath("old/sub/cube.cache"));
    ASSERT_TRUE(QFile::link(tmp.filePath("victim"), tmp.filePath("old/sub/link")));

    EXPECT_TRUE(DirectoryTools::removeOwnedTree(tmp.filePath("old")));
    EXPECT_FALSE(root.exists("old"));
    EXPECT_TRUE(QFile::exists(tmp.filePath("victim/precious.dat")));
}

TEST(DirectoryTools, RemoveOwnedTreeLeavesALinkPlacedWhereTheFolderBelongs)
{
    QTemporaryDir tmp;
    QDir root(tmp.path());
    ASSERT_TRUE(root.mkpath("victim"));
    touch(tmp.filePath("victim/precious.dat"));
    ASSERT_TRUE(QFile::link(tmp.filePath("victim"), tmp.filePath("old")));

    EXPECT_FALSE(DirectoryTools::removeOwnedTree(tmp.filePath("old")));
    EXPECT_TRUE(QFileInfo(tmp.filePath("old")).isSymLink());
    EXPECT_TRUE(QFile::exists(tmp.filePath("victim/precious.dat")));
}

TEST(DirectoryTools, RemoveOwnedTreeOfMissingPathSucceeds)
{
    QTemporaryDir tmp;
    EXPECT_TRUE(DirectoryTools::removeOwnedTree(tmp.filePath("nothing")));
}

TEST(DirectoryTools, RemoveOwnedTreeKeepsWhatAnotherUserOwns)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a file to another user needs root";
    QTemporaryDir tmp;
    QDir root(tmp.path());
    ASSERT_TRUE(root.mkpath("old/theirs"));
    touch(tmp.filePath("old/mine.cache"));
    touch(tmp.filePath("old/theirs/their.file"));
    const uid_t nobody = 65534;
    ASSERT_EQ(::chown(QFile::encodeName(tmp.filePath("old/theirs/their.file")).constData(), nobody, nobody), 0);

    // The result is false although part of the work was done: mine.cache is gone, while the other
    // user's file stays along with the folders that hold it.
    EXPECT_FALSE(DirectoryTools::removeOwnedTree(tmp.filePath("old")));
    EXPECT_FALSE(QFile::exists(tmp.filePath("old/mine.cache")));
    EXPECT_TRUE(QFile::exists(tmp.filePath("old/theirs/their.file")));
}
