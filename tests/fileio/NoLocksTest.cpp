// A folder on a file system that takes no file locks (flock fails with ENOLCK, as on an NFS
// share without its lock service): files and sets are still replaced whole, nothing is taken
// for a dead writer's leftover, and the user is told once per folder.
#include "fileio/SafeFileWriter.h"

#include "FileFixtures.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <sys/file.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

std::atomic<bool> g_noLocks{false};

} // namespace

// The file system's answer, as this test executable's writers see it.
extern "C" int flock(int fd, int operation)
{
    if (g_noLocks.load()) {
        errno = ENOLCK;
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

TEST(SafeFileWriterWithoutLocks, SavesWholeTouchesNoLeftoverAndSaysSoOnce)
{
    fiotest::TempDir dir;
    fiotest::writeBytes(dir.file("survey.las"), Bytes{1});
    fiotest::writeBytes(dir.file("pts_point.shp"), Bytes{1});
    fiotest::writeBytes(dir.file(".survey.las.tmp-Ab3xYz"), Bytes{7}); // may be a live writer's
    SafeFileWriter::setNoticeSink(recordNotice);
    g_notices.clear();
    g_noLocks = true;
    std::string failure;
    try {
        SafeFileWriter::writeFile(dir.file("survey.las"), "\2", 1);
        SafeFileWriter::writeFile(dir.file("survey.las"), "\3", 1);
        SafeFileSet set(dir.file("pts.shp"), [](const std::string& name) { return name == "pts_point.shp"; });
        set.add("pts_point.shp", "\4", 1);
        set.commit();
    } catch (const std::exception& e) {
        failure = e.what();
    }
    g_noLocks = false;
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

} // namespace
