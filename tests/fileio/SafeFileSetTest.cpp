// What a set's writer finds beside the set in a folder that is not its own: records of sets
// it did not write, another program's commit of the same set killed half way, another
// program holding the folder.
#include "fileio/SafeFileWriter.h"

#include "FileFixtures.h"
#include "support/KilledAtWriterStep.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <cstring>
#include <functional>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::HasSubstr;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Files = std::map<std::string, Bytes>;

Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// Every entry of the folder, hidden ones too, with its bytes.
Files everything(const fiotest::TempDir& dir)
{
    Files files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        files[entry.path().filename().string()] =
            entry.is_regular_file() ? fiotest::readBytes(entry.path().string()) : text("<not a file>");
    return files;
}

std::string field(const std::string& s)
{
    return s + std::string(1, '\0');
}

// The members of the Shapefile set "pts.shp": pts_<kind>.<part>, nothing else.
bool isShapefileMember(const std::string& name)
{
    for (const char* kind : {"_point", "_polygon", "_linestring", "_dz"})
        for (const char* part : {".shp", ".shx", ".dbf", ".prj", ".cpg"})
            if (name == std::string("pts") + kind + part)
                return true;
    return false;
}

std::mutex g_noticesMutex;
std::vector<std::string> g_notices;

void recordNotice(SafeFileWriter::Notice, const std::string& text)
{
    const std::lock_guard lock(g_noticesMutex);
    g_notices.push_back(text);
}

// Records unpacked beside a Shapefile from someone's archive, named and made as ours: one
// removes the user's survey and notes, one puts the attacker's text over the user's report,
// one claims the cache "site" and removes a Shapefile member by way of it. Neither finishing
// the set before a read nor a new save of it changes any file of the folder; the records are
// said in the log.
TEST(SafeFileSet, ARecordNamingFilesOutsideItsSetIsNeverObeyed)
{
    fiotest::TempDir dir;
    const Files user = {
        {"pts_point.shp", text("shp of the user")},
        {"pts_point.dbf", text("dbf of the user")},
        {"survey.las", text("LASF survey")},
        {"notes.txt", text("notes")},
        {"report.txt", text("the user's report")},
    };
    for (const auto& [name, bytes] : user)
        fiotest::writeBytes(dir.file(name), bytes);
    const std::string magic = "VXFILESET1\n";
    const Files forged = {
        {".pts.shp.tmp-Fg1abc", text(magic + field("D") + field("survey.las") + field("D") + field("notes.txt") + field("E"))},
        {".pts.shp.tmp-Fg2abc", text(magic + field("R") + field(".pts.shp.tmp-Ev1l00") + field("report.txt") + field("E"))},
        {".pts.shp.tmp-Ev1l00", text("the attacker's words")},
        {".site.tmp-Fg3abc", text(magic + field("D") + field("pts_point.dbf") + field("E"))},
    };
    for (const auto& [name, bytes] : forged)
        fiotest::writeBytes(dir.file(name), bytes);
    const Files before = everything(dir);
    SafeFileWriter::setNoticeSink(recordNotice);
    g_notices.clear();

    EXPECT_EQ(SafeFileSet::finishInterrupted(dir.file("pts.shp"), isShapefileMember), 0);
    EXPECT_EQ(SafeFileSet::finishInterrupted(dir.file("site"),
                                             [](const std::string& name) { return name.rfind("site_", 0) == 0; }),
              0);
    EXPECT_TRUE(everything(dir) == before) << "after the reads";
    {
        SafeFileSet set(dir.file("pts.shp"), isShapefileMember);
        set.abort();
    }
    SafeFileWriter::writeFile(dir.file("notes.txt"), "notes, saved again");
    Files expected = before;
    expected["notes.txt"] = text("notes, saved again");
    EXPECT_TRUE(everything(dir) == expected);
    SafeFileWriter::setNoticeSink(nullptr);
    EXPECT_THAT(g_notices, Contains(AllOf(HasSubstr(".pts.shp.tmp-Fg1abc"), HasSubstr("survey.las"))));
    EXPECT_THAT(g_notices, Contains(AllOf(HasSubstr(".pts.shp.tmp-Fg2abc"), HasSubstr("report.txt"))));
}

// Two programs save one set: the second made its files while the first ran, and commits after
// the first was killed at any of its steps. The second's set is whole, and stays whole when
// the set is read or written again later: the first's record is finished or dropped by the
// second's commit, never done over it.
TEST(SafeFileSet, ASetKilledInItsCommitIsNeverFinishedOverANewerOne)
{
    fiotest::TempDir dir;
    const std::string key = dir.file("pts.shp");
    const char* const names[] = {"pts_point.shp", "pts_point.shx", "pts_point.dbf"};
    const auto setOf = [&](const std::string& content) {
        Files files;
        for (const char* name : names)
            files[name] = text(content + " " + name);
        return files;
    };
    const auto add = [&](SafeFileSet& set, const std::string& content) {
        for (const char* name : names)
            set.add(name, (content + " " + name).data(), content.size() + 1 + std::strlen(name));
    };
    int killed = 0;
    for (int step = 0;; ++step) {
        SCOPED_TRACE("the first killed at step " + std::to_string(step));
        ASSERT_LT(step, 50);
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            std::filesystem::remove_all(entry.path());
        for (const auto& [name, bytes] : setOf("old"))
            fiotest::writeBytes(dir.file(name), bytes);
        SafeFileSet second(key, isShapefileMember);
        add(second, "second");
        const bool wasKilled = vxtest::killedAtWriterStep(step, [&] {
            SafeFileSet first(key, isShapefileMember);
            add(first, "first");
            first.commit();
            return true;
        });
        second.commit();
        const auto visible = [&] {
            Files files = everything(dir);
            for (auto it = files.begin(); it != files.end();)
                it = it->first[0] == '.' ? files.erase(it) : std::next(it);
            return files;
        };
        EXPECT_TRUE(visible() == setOf("second"));
        SafeFileSet::finishInterrupted(key, isShapefileMember);
        EXPECT_TRUE(visible() == setOf("second")) << "after a read";
        {
            SafeFileSet third(key, isShapefileMember);
        }
        EXPECT_TRUE(everything(dir) == setOf("second")) << "after the next save began";
        if (!wasKilled)
            break;
        ++killed;
    }
    EXPECT_GE(killed, 6) << "the steps of a set's commit";
}

// Another program keeps the folder locked (flock, as our writers lock it): a save waits a few
// seconds, then ends with the folder named; the earlier files stay.
TEST(SafeFileSet, AFolderHeldByAnotherProgramEndsTheSaveWithItsName)
{
    fiotest::TempDir dir;
    fiotest::writeBytes(dir.file("survey.las"), text("earlier"));
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t holder = ::fork();
    if (holder == 0) {
        const int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0)
            ::_exit(2);
        if (::write(ready[1], "x", 1) != 1)
            ::_exit(3);
        for (;;)
            ::pause();
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    const std::vector<std::pair<const char*, std::function<void()>>> saves = {
        {"file", [&] { SafeFileWriter::writeFile(dir.file("survey.las"), "new"); }},
        {"set", [&] {
             SafeFileSet set(dir.file("pts.shp"), isShapefileMember);
             set.add("pts_point.shp", "new", 3);
             set.commit();
         }},
    };
    for (const auto& [what, save] : saves) {
        SCOPED_TRACE(what);
        std::string message;
        try {
            save();
        } catch (const SafeFileWriter::Error& e) {
            message = e.what();
        }
        EXPECT_THAT(message, AllOf(HasSubstr("the folder " + dir.path().string()), HasSubstr("locked by another program")));
    }
    ::kill(holder, SIGKILL);
    ::waitpid(holder, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"survey.las"});
    EXPECT_EQ(fiotest::readBytes(dir.file("survey.las")), text("earlier"));
}

} // namespace

namespace {

// Earlier builds of the converter built a cache under "<name>.cindrel-partial" and left it when
// killed: the next save of the cache removes those files by their exact names once they are
// old, and nothing of another cache or of the user's.
TEST(SafeFileSet, AnEarlierBuildsLeftoversOfTheCacheGoAndLookAlikesStay)
{
    fiotest::TempDir dir;
    const auto aged = [&](const std::string& name) {
        fiotest::writeBytes(dir.file(name), text("x"));
        const timespec old[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, dir.file(name).c_str(), old, 0), 0);
    };
    const std::pair<const char*, bool> names[] = {
        {"site.cindrel-partial_0_-1_2.cache", true},
        {"site.cindrel-partial.hdr", true},
        {"site.cindrel-partial.box", true},
        {"site.cindrel-partial.notes", false},
        {"site_2019.cindrel-partial_0_0_0.cache", false},
        {"site.cindrel-partial_0_0.cache", false},
    };
    for (const auto& [name, removed] : names)
        aged(name);
    fiotest::writeBytes(dir.file("site.cindrel-partial.classList"), text("fresh")); // may be written still
    {
        SafeFileSet set(dir.file("site"));
    }
    for (const auto& [name, removed] : names)
        EXPECT_EQ(std::filesystem::exists(dir.file(name)), !removed) << name;
    EXPECT_TRUE(std::filesystem::exists(dir.file("site.cindrel-partial.classList")));
}

} // namespace
