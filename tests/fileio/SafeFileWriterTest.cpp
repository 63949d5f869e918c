#include "fileio/SafeFileWriter.h"

#include "fileio/detail/Leftovers.h"
#include "fileio/detail/WriterNames.h"

#include "FileFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::ThrowsMessage;

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(SafeFileWriter, CommitReplacesTheTargetAndKeepsItsMode)
{
    fiotest::TempDir dir;
    const std::string path = dir.file("t.bin");
    fiotest::writeBytes(path, Bytes{9, 9, 9, 9, 9});
    ::chmod(path.c_str(), 0640);
    {
        SafeFileWriter out(path);
        out.write(Bytes{1, 2, 3, 4});
        const std::uint8_t patched = 7;
        out.writeAt(1, &patched, 1);
        EXPECT_EQ(out.position(), 4u);
        EXPECT_EQ(fiotest::readBytes(path), (Bytes{9, 9, 9, 9, 9})); // untouched until commit
        out.commit();
    }
    EXPECT_EQ(fiotest::readBytes(path), (Bytes{1, 7, 3, 4}));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(dir.entries().size(), 1u);
}

// Small writes are buffered, blocks larger than the buffer bypass it: the bytes must still
// land in order, and a patch must reach both kinds.
TEST(SafeFileWriter, SmallAndLargeWritesLandInOrder)
{
    fiotest::TempDir dir;
    const std::string path = dir.file("big.bin");
    Bytes large(5u << 20);
    for (std::size_t i = 0; i < large.size(); ++i)
        large[i] = std::uint8_t(i * 7 + 1);
    Bytes expected;
    {
        SafeFileWriter out(path);
        for (const Bytes& part : {Bytes{1, 2, 3}, large, Bytes{4, 5}, large}) {
            out.write(part);
            expected.insert(expected.end(), part.begin(), part.end());
        }
        const std::uint8_t patch[2] = {0xAA, 0xBB};
        out.writeAt(2, patch, 2);
        expected[2] = 0xAA;
        expected[3] = 0xBB;
        EXPECT_EQ(out.position(), expected.size());
        out.commit();
    }
    EXPECT_TRUE(fiotest::readBytes(path) == expected);
}

TEST(SafeFileWriter, ThroughALinkTheLinkedFileIsReplaced)
{
    fiotest::TempDir dir;
    fiotest::writeBytes(dir.file("real.las"), Bytes{1});
    std::filesystem::create_symlink(dir.file("real.las"), dir.file("link.las"));
    SafeFileWriter out(dir.file("link.las"));
    out.write(Bytes{2, 2});
    out.commit();
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.las")));
    EXPECT_EQ(fiotest::readBytes(dir.file("real.las")), (Bytes{2, 2}));
}

TEST(SafeFileWriter, NewFileGetsTheUsualMode)
{
    fiotest::TempDir dir;
    const mode_t mask = ::umask(027);
    {
        SafeFileWriter out(dir.file("new.bin"));
        out.commit();
    }
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat(dir.file("new.bin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(SafeFileWriter, AbandonedWriteLeavesNothingBehind)
{
    fiotest::TempDir dir;
    const std::string path = dir.file("t.bin");
    fiotest::writeBytes(path, Bytes{5});
    {
        SafeFileWriter out(path);
        out.write(Bytes(10 << 20, 1)); // past the buffer: really on disk
    }
    EXPECT_EQ(fiotest::readBytes(path), Bytes{5});
    EXPECT_EQ(dir.entries().size(), 1u);
}

TEST(SafeFileWriter, ErrorsNameTheTarget)
{
    EXPECT_THAT([] { SafeFileWriter out("/nonexistent-dir/x.las"); },
                ThrowsMessage<std::runtime_error>(AllOf(HasSubstr("/nonexistent-dir/x.las"), HasSubstr("temporary"))));
    fiotest::TempDir dir;
    SafeFileWriter out(dir.file("p.bin"));
    out.write(Bytes{1, 2});
    const std::uint8_t b = 0;
    EXPECT_THAT([&] { out.writeAt(1, &b, 2); }, ThrowsMessage<std::runtime_error>(HasSubstr("runs past")));
}

// What stands at the target is looked at again before the rename: a folder made there
// meanwhile is not replaced.
TEST(SafeFileWriter, ATargetThatBecomesAFolderIsNotReplaced)
{
    fiotest::TempDir dir;
    const std::string target = dir.file("sub");
    SafeFileWriter out(target);
    out.write(Bytes{1});
    std::filesystem::create_directory(target);
    std::filesystem::create_directory(dir.file("sub/child"));
    EXPECT_THAT([&] { out.commit(); },
                ThrowsMessage<std::runtime_error>(AllOf(HasSubstr(target), HasSubstr("not a regular file"))));
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("sub/child")));
    out.abort();
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"sub"});
}

// A program stopped by SIGINT or SIGTERM while it writes leaves neither a temporary nor a
// changed target: the cleanup removes what is registered (the signal thread of the converter
// also whole prefixes), then the signal ends the process as it would have without it.
TEST(SafeFileWriterDeathTest, InterruptRemovesTheTemporaryAndKeepsTheTarget)
{
    // Forked as it stands (the "fast" style), so that the child writes into this test's folder.
    GTEST_FLAG_SET(death_test_style, "fast");
    for (const bool thread : {true, false}) {
        for (const int signal : {SIGINT, SIGTERM}) {
            SCOPED_TRACE(std::string(thread ? "thread " : "handlers ") + std::to_string(signal));
            fiotest::TempDir dir;
            const std::string path = dir.file("kept.bin");
            fiotest::writeBytes(path, Bytes{1, 2, 3});
            std::filesystem::create_directory(dir.file("cubes"));
            EXPECT_EXIT(
                {
                    if (thread)
                        InterruptCleanup::install();
                    else
                        InterruptCleanup::installHandlers();
                    SafeFileWriter out(path);
                    out.write(Bytes(1000, 7));
                    out.commit(); // a committed file is no temporary any more
                    SafeFileWriter second(path);
                    second.write(Bytes(1000, 8));
                    if (thread) {
                        fiotest::writeBytes(dir.file("cubes/.part_0_0_0.cache"), Bytes{1});
                        fiotest::writeBytes(dir.file("cubes/.part.box"), Bytes{1});
                        InterruptCleanup::addPrefix(dir.file("cubes"), ".part");
                    }
                    ::kill(::getpid(), signal); // to the process, as Ctrl+C or kill sends it
                    for (;;)
                        pause();
                },
                ::testing::KilledBySignal(signal), "");
            std::vector<std::string> names = dir.entries();
            std::sort(names.begin(), names.end());
            EXPECT_EQ(names, (std::vector<std::string>{"cubes", "kept.bin"}));
            EXPECT_EQ(fiotest::readBytes(path), Bytes(1000, 7));
            EXPECT_TRUE(std::filesystem::is_empty(dir.file("cubes")));
        }
    }
}

// A program that asks before its work goes takes the first SIGHUP or SIGTERM as a request on
// its pipe, writing and keeping everything; the next signal ends it as ever, its temporary
// removed and its target kept.
TEST(SafeFileWriterDeathTest, AHangUpDeferredIsARequestOnceAndTheNextEndsTheProgram)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    for (const int signal : {SIGHUP, SIGTERM}) {
        SCOPED_TRACE(signal);
        fiotest::TempDir dir;
        const std::string path = dir.file("kept.bin");
        fiotest::writeBytes(path, Bytes{1, 2, 3});
        EXPECT_EXIT(
            {
                InterruptCleanup::installHandlers();
                int pipe[2];
                if (::pipe2(pipe, O_NONBLOCK) != 0)
                    std::_Exit(3);
                InterruptCleanup::deferHangUp(pipe[1]);
                SafeFileWriter out(path);
                out.write(Bytes(1000, 7));
                ::kill(::getpid(), signal);
                char said = 0;
                if (::read(pipe[0], &said, 1) != 1 || said != char(signal))
                    std::_Exit(4); // not asked on the pipe
                ::kill(::getpid(), signal); // a second request: the end, as ever
                for (;;)
                    pause();
            },
            ::testing::KilledBySignal(signal), "");
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"kept.bin"});
        EXPECT_EQ(fiotest::readBytes(path), (Bytes{1, 2, 3}));
    }
}

// The lock a killed save held beside its file goes with the save's other leftovers; a file of
// the user's under that name (it holds something), and a lock a live writer holds, stay.
TEST(SafeFileWriter, RemoveLeftoversTakesADeadWritersLockAndNothingElse)
{
    fiotest::TempDir dir;
    const std::string path = dir.file("p.qvp");
    fiotest::writeBytes(path, Bytes{1});
    fiotest::writeBytes(dir.file(".p.qvp.lock"), Bytes{});
    SafeFileWriter::removeLeftovers(path);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"p.qvp"});

    fiotest::writeBytes(dir.file(".p.qvp.lock"), Bytes{'m', 'i', 'n', 'e'});
    SafeFileWriter::removeLeftovers(path);
    EXPECT_EQ(fiotest::readBytes(dir.file(".p.qvp.lock")), (Bytes{'m', 'i', 'n', 'e'}));
    std::filesystem::remove(dir.file(".p.qvp.lock"));

    SafeFileWriter live(path);
    live.lockDestination();
    SafeFileWriter::removeLeftovers(path);
    EXPECT_TRUE(std::filesystem::exists(dir.file(".p.qvp.lock"))) << "a live writer's";
    live.abort();
}

// A signal that comes while another thread makes temporaries one after another: none is left.
// Once the cleanup has begun, no new temporary is made (a writer that starts then fails), so
// none can appear between the removal and the end of the process.
TEST(SafeFileWriterDeathTest, AnInterruptWhileTemporariesAreMadeLeavesNone)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    for (const bool thread : {true, false}) {
        SCOPED_TRACE(thread ? "thread" : "handlers");
        for (int round = 0; round < 20; ++round) {
            fiotest::TempDir dir;
            const std::string path = dir.file("busy.bin");
            EXPECT_EXIT(
                {
                    if (thread)
                        InterruptCleanup::install();
                    else
                        InterruptCleanup::installHandlers();
                    std::atomic<int> made{0};
                    std::thread writer([&] {
                        for (;;) {
                            try {
                                SafeFileWriter out(path);
                                ++made;
                                out.abort();
                            } catch (const std::exception&) {
                            }
                        }
                    });
                    while (made.load() < 50 + round * 7)
                        std::this_thread::yield();
                    ::kill(::getpid(), SIGTERM);
                    for (;;)
                        pause();
                },
                ::testing::KilledBySignal(SIGTERM), "");
            EXPECT_EQ(dir.entries(), std::vector<std::string>{}) << "round " << round;
        }
    }
}

// Every name a writer makes beside the file, for a temporary and for a scratch folder alike,
// is of the writer's exact pattern from the moment it exists (watched by inotify): a program
// killed at any moment leaves nothing its next writer does not know for its own.
TEST(SafeFileWriter, EveryNameMadeBesideTheFileIsTheWritersOwnFromItsFirstMoment)
{
    fiotest::TempDir dir;
    const std::string path = dir.file("settings.ini");
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, dir.path().c_str(), IN_CREATE), 0);
    for (int i = 0; i < 20; ++i) {
        const SafeFileWriter::ScratchFolder scratch(path);
        SafeFileWriter out(path);
        out.abort();
    }
    std::vector<std::string> made;
    alignas(inotify_event) char buffer[1 << 16];
    for (ssize_t n; (n = ::read(watch, buffer, sizeof buffer)) > 0;)
        for (char* p = buffer; p < buffer + n; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
            made.emplace_back(reinterpret_cast<inotify_event*>(p)->name);
    ::close(watch);
    EXPECT_EQ(made.size(), 40u);
    for (const std::string& name : made)
        EXPECT_TRUE(fileio::detail::isTemporaryOf(name, "settings.ini")) << name;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{});
}

// A save killed at its rename (SIGKILL: no cleanup runs) leaves its full-size temporary; the
// next save of that file removes it, and of the names beside the target only such leftovers
// (empty ones too: a writer makes and locks its temporary under the folder's lock, so an
// unlocked one is never a live writer's), a writer's own work folders and what earlier
// builds left under their exact names: other targets' temporaries, wrong suffix lengths, a
// user's look-alike names (a word where the random part goes), links, pipes, a user's folders
// of the exact name, a user's files and the temporary of a writer that still runs are kept.
// A start-up recovery that knows its own save of the file was killed (removeLeftovers) clears
// by the same rule, and leaves the file as it is.
namespace {
void leftoversOfAKilledSaveAreRemoved(bool byRecovery)
{
    fiotest::TempDir dir;
    const std::string path = dir.file("survey.las");
    fiotest::writeBytes(path, Bytes{1, 2, 3});
    EXPECT_EXIT(
        {
            SafeFileWriter out(path);
            out.write(Bytes(6 << 20, 7)); // past the buffer: on disk
            ::kill(::getpid(), SIGKILL);
            for (;;)
                pause();
        },
        ::testing::KilledBySignal(SIGKILL), "");
    std::vector<std::string> killed;
    for (const std::string& name : dir.entries())
        if (name.rfind(".survey.las.tmp-", 0) == 0)
            killed.push_back(name);
    ASSERT_EQ(killed.size(), 1u);
    EXPECT_EQ(std::filesystem::file_size(dir.file(killed[0])), 6u << 20);

    fiotest::writeBytes(dir.file("user.txt"), Bytes{1});
    struct Name {
        std::string name;
        std::string kind; // file, old-file, empty, old-empty, link, fifo, folder...
        bool removed;
    };
    const Name names[] = {
        {".survey.las.tmp-Ab3xYz", "file", true},
        {".survey.las.tmp-0ld9Ab", "old-empty", true},
        {".survey.las.tmp-Fresh0", "empty", true},
        {".survey.las.tmp-backup", "file", false},
        {".survey.las.tmp-DIR123", "folder", false},
        {".survey.las.tmp-Dir123", "folder", false}, // the exact name, but a user's folder
        {".survey.las.tmp-Wrk9ab", "marked folder", true}, // a work folder a killed writer left
        {".survey.las.tmp-Emp7ty", "empty folder", true},  // one an interrupt emptied
        {".survey.las.save-a1b2c3", "old-file", true},     // an earlier build's temporary
        {".survey.las.save-a1b2c4", "file", false},        // ... that may still be written
        {".survey.las.save-backup", "old-file", false},
        {".survey.las.save-a1b2c", "old-file", false},
        {".other.las.tmp-Ab3xYz", "file", false},
        {".survey.laz.tmp-Ab3xYz", "file", false},
        {".survey.las.tmp-Ab3xY", "file", false},
        {".survey.las.tmp-Ab3xYz7", "file", false},
        {".survey.las.tmp-Ab3x.z", "file", false},
        {"survey.las.tmp-Ab3xYz", "file", false},
        {".survey.las.tmp-Lnk123", "link", false},
        {".survey.las.tmp-Fifo12", "fifo", false},
        {".survey.las.tmp-Dir456", "folder holding a folder", false},
    };
    for (const Name& n : names) {
        const std::string p = dir.file(n.name);
        if (n.kind == "file" || n.kind == "old-file") {
            fiotest::writeBytes(p, Bytes{4, 5});
            if (n.kind == "old-file") {
                const timespec times[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
                ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
            }
        } else if (n.kind == "empty" || n.kind == "old-empty") {
            fiotest::writeBytes(p, Bytes{});
            if (n.kind == "old-empty") {
                const timespec times[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
                ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
            }
        } else if (n.kind == "link") {
            std::filesystem::create_symlink(dir.file("user.txt"), p);
        } else if (n.kind == "fifo") {
            ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
        } else {
            std::filesystem::create_directory(p);
            if (n.kind == "folder holding a folder")
                std::filesystem::create_directory(p + "/inner");
            else if (n.kind != "empty folder")
                fiotest::writeBytes(p + (n.kind == "folder" ? "/photo.jpg" : "/settings.ini"), Bytes{1});
            if (n.kind == "marked folder")
                fiotest::writeBytes(p + "/" + fileio::detail::kWorkFolderMark, Bytes{});
        }
    }
    SafeFileWriter running(path); // another save of the same file, not finished
    running.write(Bytes{8});
    if (byRecovery) {
        SafeFileWriter::removeLeftovers(path);
        EXPECT_EQ(fiotest::readBytes(path), (Bytes{1, 2, 3}));
    } else {
        SafeFileWriter out(path);
        out.write(Bytes{9, 9});
        out.commit();
        EXPECT_EQ(fiotest::readBytes(path), (Bytes{9, 9}));
    }
    const std::vector<std::string> left = dir.entries();
    const std::set<std::string> after(left.begin(), left.end());
    EXPECT_FALSE(after.count(killed[0])) << "the killed save's temporary";
    for (const Name& n : names)
        EXPECT_EQ(after.count(n.name), n.removed ? 0u : 1u) << n.name;
    EXPECT_TRUE(after.count("user.txt"));
    EXPECT_EQ(fiotest::readBytes(dir.file("user.txt")), Bytes{1}) << "a link's file is left alone";
    const std::string runningTemp = std::filesystem::path(running.temporaryPath()).filename().string();
    EXPECT_TRUE(after.count(runningTemp)) << "the temporary of a save that still runs";
    running.commit();
    EXPECT_EQ(fiotest::readBytes(path), Bytes{8});
}
} // namespace

TEST(SafeFileWriterDeathTest, TheNextSaveRemovesTheLeftoversOfAKilledSaveAndNothingElse)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    leftoversOfAKilledSaveAreRemoved(false);
}

TEST(SafeFileWriterDeathTest, TheRecoveryOfAKilledSaveRemovesItsLeftoversAndNothingElse)
{
    GTEST_FLAG_SET(death_test_style, "fast");
    leftoversOfAKilledSaveAreRemoved(true);
}

// A set of hundreds of files another writer made in its work folder (a cache's cubes, synced
// on several threads) replaces the earlier set whole; a second set of the same name that is
// still being written keeps its work folder, which the first set's save never takes for a
// leftover.
TEST(SafeFileSet, HundredsOfAdoptedFilesReplaceTheEarlierSetAndALiveSetKeepsItsWorkFolder)
{
    fiotest::TempDir dir;
    const std::string key = dir.file("site");
    const auto cube = [](int i) { return "site_" + std::to_string(i) + "_0_0.cache"; };
    for (int i = 0; i < 300; ++i)
        fiotest::writeBytes(dir.file(cube(i)), Bytes{1, std::uint8_t(i)});
    fiotest::writeBytes(dir.file("site.hdr"), Bytes{1});

    SafeFileSet live(key);
    fiotest::writeBytes(live.workFolder() + "/" + cube(0), Bytes{3});
    {
        SafeFileSet set(key);
        ASSERT_NE(set.workFolder(), live.workFolder());
        for (int i = 0; i < 200; ++i) {
            fiotest::writeBytes(set.workFolder() + "/" + cube(i), Bytes{2, std::uint8_t(i)});
            set.adopt(cube(i));
        }
        set.add("site.hdr", "\2", 1);
        for (int i = 200; i < 300; ++i)
            set.removeWithCommit(cube(i));
        set.commit();
    }
    std::set<std::string> expected{"site.hdr", std::filesystem::path(live.workFolder()).filename().string()};
    for (int i = 0; i < 200; ++i) {
        expected.insert(cube(i));
        ASSERT_EQ(fiotest::readBytes(dir.file(cube(i))), (Bytes{2, std::uint8_t(i)})) << cube(i);
    }
    const std::vector<std::string> entries = dir.entries();
    EXPECT_EQ(std::set<std::string>(entries.begin(), entries.end()), expected);
    EXPECT_EQ(fiotest::readBytes(live.workFolder() + "/" + cube(0)), Bytes{3});
    live.abort();
    EXPECT_EQ(dir.entries().size(), 201u);
}

// Two saves of one set made at once, committed one after the other: the last one's files are
// the set, and none of the first one's that it lacks stays beside them.
TEST(SafeFileSet, OfTwoSetsCommittedOneAfterTheOtherTheLastIsWhole)
{
    fiotest::TempDir dir;
    const std::string key = dir.file("site");
    const auto cube = [](int i) { return "site_" + std::to_string(i) + "_0_0.cache"; };
    fiotest::writeBytes(dir.file(cube(9)), Bytes{9});
    fiotest::writeBytes(dir.file("site_plan.dwg"), Bytes{7});
    const auto isCube = [](const std::string& name) {
        return name.rfind("site_", 0) == 0 && name.size() > 6 && name.compare(name.size() - 6, 6, ".cache") == 0;
    };
    SafeFileSet first(key);
    SafeFileSet second(key);
    for (const int i : {0, 1}) {
        fiotest::writeBytes(first.workFolder() + "/" + cube(i), Bytes{1, std::uint8_t(i)});
        first.adopt(cube(i));
    }
    fiotest::writeBytes(second.workFolder() + "/" + cube(0), Bytes{2, 0});
    second.adopt(cube(0));
    first.removeOthersWithCommit(isCube);
    second.removeOthersWithCommit(isCube);
    first.commit();
    second.commit();
    const std::vector<std::string> entries = dir.entries();
    EXPECT_EQ(std::set<std::string>(entries.begin(), entries.end()), (std::set<std::string>{cube(0), "site_plan.dwg"}));
    EXPECT_EQ(fiotest::readBytes(dir.file(cube(0))), (Bytes{2, 0}));
}

} // namespace

namespace {

// A program started while files are being saved (the histogram program, the converter)
// inherits no descriptor of a temporary, a work folder, the folder or a file being replaced.
TEST(SafeFileWriter, AProgramStartedMeanwhileInheritsNoDescriptorOfTheSave)
{
    fiotest::TempDir dir;
    const std::string path = dir.file("survey.las");
    fiotest::writeBytes(path, Bytes{1});
    SafeFileWriter out(path);
    out.lockDestination();
    out.write(Bytes(10, 2));
    SafeFileSet set(dir.file("site"));
    set.add("site.hdr", "h", 1);
    fiotest::writeBytes(set.workFolder() + "/site_0_0_0.cache", Bytes{3});
    std::string listing;
    if (std::FILE* child = ::popen("ls -l /proc/self/fd/", "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, child))
            listing += buffer;
        ::pclose(child);
    }
    ASSERT_THAT(listing, HasSubstr("/proc/")) << "the listing of the child's descriptors";
    EXPECT_THAT(listing, ::testing::Not(HasSubstr(dir.path().string()))) << listing;
}

// Root saving a file of another user keeps that user's file: owner, group and permissions.
TEST(SafeFileWriter, AReplacedFileKeepsItsOwnerAndGroup)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another user";
    fiotest::TempDir dir;
    for (const std::string name : {"project.qvp", "pts.shp"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.file(name == "pts.shp" ? "pts_point.shp" : name);
        fiotest::writeBytes(path, Bytes{1});
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
        ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
        if (name == "pts.shp") {
            SafeFileSet set(dir.file(name), [](const std::string& n) { return n == "pts_point.shp"; });
            set.add("pts_point.shp", "\2", 1);
            set.commit();
        } else {
            SafeFileWriter::writeFile(path, "\2", 1);
        }
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, 65534u);
        EXPECT_EQ(st.st_gid, 65534u);
        EXPECT_EQ(st.st_mode & 07777, 0600u);
        EXPECT_EQ(fiotest::readBytes(path), Bytes{2});
    }
}

// A link whose file is gone (the user removed it) is saved through: the file it names is made
// and the link stays. One that names a file in a folder that does not exist is refused in
// words that say so, and nothing is made.
TEST(SafeFileWriter, ThroughALinkToAMissingFileThatFileIsMade)
{
    fiotest::TempDir dir;
    std::filesystem::create_directory(dir.file("data"));
    std::filesystem::create_symlink("data/real.qvp", dir.file("link.qvp"));
    SafeFileWriter::writeFile(dir.file("link.qvp"), "[General]\n");
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("link.qvp")));
    EXPECT_EQ(fiotest::readBytes(dir.file("data/real.qvp")), (Bytes{'[', 'G', 'e', 'n', 'e', 'r', 'a', 'l', ']', '\n'}));

    std::filesystem::create_symlink(dir.file("gone/real.qvp"), dir.file("stray.qvp"));
    EXPECT_THAT(SafeFileWriter::refusal(dir.file("stray.qvp")),
                AllOf(HasSubstr(dir.file("gone/real.qvp")), HasSubstr("folder does not exist")));
    EXPECT_THAT([&] { SafeFileWriter::writeFile(dir.file("stray.qvp"), "x"); },
                ThrowsMessage<std::runtime_error>(HasSubstr("folder does not exist")));
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("stray.qvp")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("gone")));
}

} // namespace
