// Folders on file systems whose locks fail: one that takes none (flock fails with ENOLCK, as
// on an NFS share without its lock service), and NFS's own answer to an exclusive lock of a
// descriptor open for reading only (EBADF). Files and sets are still replaced whole, nothing
// is taken for a dead writer's leftover without a lock that says so, and the user is told
// once per folder; where only read-only descriptors fail, the writer locks what it opens for
// writing, so interrupted sets are still finished, leftovers removed and settings locked.
#include "fileio/SafeFileWriter.h"
#include "support/ChildEnd.h"

#include "FileFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

enum class Locks {
    Work,
    NoneAtAll,              // every flock fails with ENOLCK
    NotOnReadOnly,          // EBADF for exclusive locks of read-only descriptors (NFS)
    NotOnReadOnlyFilesOnly, // the same, for regular files only
};

std::atomic<Locks> g_locks{Locks::Work};

bool refusedAsOnNfs(int fd, int operation, bool filesOnly)
{
    if (!(operation & LOCK_EX) || (::fcntl(fd, F_GETFL) & O_ACCMODE) != O_RDONLY)
        return false;
    struct stat st {};
    return !filesOnly || (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode));
}

} // namespace

// The file system's answer, as this test executable's writers see it.
extern "C" int flock(int fd, int operation)
{
    const Locks locks = g_locks.load();
    if (locks == Locks::NoneAtAll) {
        errno = ENOLCK;
        return -1;
    }
    if ((locks == Locks::NotOnReadOnly || locks == Locks::NotOnReadOnlyFilesOnly)
        && refusedAsOnNfs(fd, operation, locks == Locks::NotOnReadOnlyFilesOnly)) {
        errno = EBADF;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_flock, fd, operation));
}

namespace {

using Bytes = std::vector<std::uint8_t>;
using ::testing::HasSubstr;

std::mutex g_mutex;
std::vector<std::pair<SafeFileWriter::Notice, std::string>> g_notices;

void recordNotice(SafeFileWriter::Notice kind, const std::string& text)
{
    const std::lock_guard lock(g_mutex);
    g_notices.emplace_back(kind, text);
}

// Where the folder itself takes no lock: no record, no look for leftovers, said once.
class WithoutFolderLocks : public ::testing::TestWithParam<Locks> {};

TEST_P(WithoutFolderLocks, SavesWholeTouchesNoLeftoverAndSaysSoOnce)
{
    fiotest::TempDir dir;
    fiotest::writeBytes(dir.file("survey.las"), Bytes{1});
    fiotest::writeBytes(dir.file("pts_point.shp"), Bytes{1});
    fiotest::writeBytes(dir.file(".survey.las.tmp-Ab3xYz"), Bytes{7}); // may be a live writer's
    SafeFileWriter::setNoticeSink(recordNotice);
    g_notices.clear();
    g_locks = GetParam();
    std::string failure;
    try {
        SafeFileWriter::writeFile(dir.file("survey.las"), "\2", 1);
        SafeFileWriter settings(dir.file("survey.las"));
        settings.lockDestination();
        settings.write("\3", 1);
        settings.commit();
        SafeFileSet set(dir.file("pts.shp"), [](const std::string& name) { return name == "pts_point.shp"; });
        set.add("pts_point.shp", "\4", 1);
        set.commit();
    } catch (const std::exception& e) {
        failure = e.what();
    }
    g_locks = Locks::Work;
    SafeFileWriter::setNoticeSink(nullptr);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(fiotest::readBytes(dir.file("survey.las")), Bytes{3});
    EXPECT_EQ(fiotest::readBytes(dir.file("pts_point.shp")), Bytes{4});
    std::vector<std::string> entries = dir.entries();
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{".survey.las.tmp-Ab3xYz", "pts_point.shp", "survey.las"}));
    ASSERT_EQ(g_notices.size(), 1u);
    EXPECT_EQ(g_notices[0].first, SafeFileWriter::Notice::User);
    EXPECT_THAT(g_notices[0].second, HasSubstr(dir.path().string()));
}

INSTANTIATE_TEST_SUITE_P(All, WithoutFolderLocks, ::testing::Values(Locks::NoneAtAll, Locks::NotOnReadOnly),
                         [](const auto& info) { return info.param == Locks::NoneAtAll ? "NoneAtAll" : "NotOnReadOnly"; });

// Only read-only descriptors of files refuse exclusive locks: a set killed after its first
// rename is finished by its next writer, a dead writer's temporary goes with the next save of
// its file, and a settings save holds its lock, all as where every lock works.
TEST(SafeFileWriterWhereReadOnlyFilesTakeNoLock, FinishesSetsRemovesLeftoversAndLocksSettings)
{
    fiotest::TempDir dir;
    const std::string key = dir.file("pts.shp");
    const auto members = [](const std::string& name) { return name == "pts_point.shp" || name == "pts_point.dbf"; };
    fiotest::writeBytes(dir.file("pts_point.shp"), Bytes{1});
    fiotest::writeBytes(dir.file("pts_point.dbf"), Bytes{1});
    fiotest::writeBytes(dir.file(".survey.las.tmp-Ab3xYz"), Bytes{7});
    SafeFileWriter::setNoticeSink(recordNotice);
    g_notices.clear();
    g_locks = Locks::NotOnReadOnlyFilesOnly;

    const pid_t child = ::fork();
    if (child == 0) {
        SafeFileWriter::setStepObserver([](SafeFileWriter::Step step, int index) {
            if (step == SafeFileWriter::Step::MemberRenamed && index == 0)
                ::kill(::getpid(), SIGKILL);
        });
        try {
            SafeFileSet set(dir.file("pts.shp"), members);
            set.add("pts_point.shp", "\2", 1);
            set.add("pts_point.dbf", "\2", 1);
            set.commit();
        } catch (...) {
        }
        ::_exit(2);
    }
    const int status = vxtest::childEnd(child, "the save killed after its first rename");
    ASSERT_TRUE(WIFSIGNALED(status)) << "the save was not killed after its first rename";
    EXPECT_EQ(fiotest::readBytes(dir.file("pts_point.dbf")), Bytes{1}) << "killed before its second rename";

    std::string failure;
    bool settingsLocked = false;
    try {
        { SafeFileSet next(key, members); }
        SafeFileWriter::writeFile(dir.file("survey.las"), "\3", 1);
        SafeFileWriter settings(dir.file("viewer.cfg"));
        settings.lockDestination();
        const int other = ::open(dir.file(".viewer.cfg.lock").c_str(), O_RDWR | O_CLOEXEC);
        settingsLocked = other >= 0 && ::syscall(SYS_flock, other, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        if (other >= 0)
            ::close(other);
        settings.write("\4", 1);
        settings.commit();
    } catch (const std::exception& e) {
        failure = e.what();
    }
    g_locks = Locks::Work;
    SafeFileWriter::setNoticeSink(nullptr);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(fiotest::readBytes(dir.file("pts_point.shp")), Bytes{2});
    EXPECT_EQ(fiotest::readBytes(dir.file("pts_point.dbf")), Bytes{2});
    EXPECT_TRUE(settingsLocked);
    std::vector<std::string> entries = dir.entries();
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"pts_point.dbf", "pts_point.shp", "survey.las", "viewer.cfg"}));
    EXPECT_TRUE(g_notices.empty()) << g_notices.front().second;
}

} // namespace
