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
#include <sys/stat.h>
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
// one claims the cache "site" and removes a Shapefile member by way of it. A new save of the
// set changes no file of the folder; the records are said in the log.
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
    const std::string magic = "VXFILESET2\n";
    const std::string rename = field("R") + field(".pts.shp.tmp-Ev1l00") + field("pts_point.shp") + field("12");
    const Files forged = {
        {".pts.shp.tmp-Fg1abc", text(magic + rename + field("D") + field("survey.las") + field("D") + field("notes.txt") + field("E"))},
        {".pts.shp.tmp-Fg2abc", text(magic + field("R") + field(".pts.shp.tmp-Ev1l00") + field("report.txt") + field("12") + field("E"))},
        {".pts.shp.tmp-Ev1l00", text("the attacker's words")},
        {".site.tmp-Fg3abc", text(magic + field("R") + field(".site.tmp-Ev1l00") + field("site_0_0_0.cache") + field("12")
                                  + field("D") + field("pts_point.dbf") + field("E"))},
    };
    for (const auto& [name, bytes] : forged)
        fiotest::writeBytes(dir.file(name), bytes);
    const Files before = everything(dir);
    SafeFileWriter::setNoticeSink(recordNotice);
    g_notices.clear();

    {
        SafeFileSet set(dir.file("pts.shp"), isShapefileMember);
        set.abort();
    }
    {
        SafeFileSet set(dir.file("site"), [](const std::string& name) { return name.rfind("site_", 0) == 0; });
    }
    SafeFileWriter::writeFile(dir.file("notes.txt"), "notes, saved again");
    Files expected = before;
    expected["notes.txt"] = text("notes, saved again");
    EXPECT_TRUE(everything(dir) == expected);
    SafeFileWriter::setNoticeSink(nullptr);
    EXPECT_THAT(g_notices, Contains(AllOf(HasSubstr(".pts.shp.tmp-Fg1abc"), HasSubstr("survey.las"))));
    EXPECT_THAT(g_notices, Contains(AllOf(HasSubstr(".pts.shp.tmp-Fg2abc"), HasSubstr("report.txt"))));
}

// A record is obeyed only when every rename in it still has its own regular temporary of the
// user who saves, the very file recorded (or the member it became): a record of removals
// only (no record at all: a mere leftover), or whose temporary is missing, a pipe, a link,
// another file or another user's, has its removals done neither by the next writer of the
// set nor by its commit, which drops it with the temporary it named when that is a mere
// leftover of ours. A record made as a killed writer makes it is finished by the next writer.
enum class Judged { Obeyed, Kept, Leftover };

struct RecordCase {
    const char* name;
    // Makes what the record names beside it; returns the record's renames (none, or one).
    std::function<std::string(const fiotest::TempDir&)> make;
    Judged judged;
    bool temporaryGoesWithTheCommit = false;
};

std::uint64_t inodeOf(const std::string& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? std::uint64_t(st.st_ino) : 0;
}

std::string renameOf(const std::string& temporary, std::uint64_t inode)
{
    return field("R") + field(temporary) + field("pts_point.shp") + field(std::to_string(inode));
}

const char* const kTemporary = ".pts.shp.tmp-Tm1abc";

const RecordCase kRecordCases[] = {
    {"RemovalsOnly", [](const fiotest::TempDir&) { return std::string(); }, Judged::Leftover},
    {"TemporaryMissing", [](const fiotest::TempDir&) { return renameOf(kTemporary, 12); }, Judged::Kept},
    {"TemporaryAPipe",
     [](const fiotest::TempDir& dir) {
         ::mkfifo(dir.file(kTemporary).c_str(), 0600);
         return renameOf(kTemporary, inodeOf(dir.file(kTemporary)));
     },
     Judged::Kept},
    {"TemporaryALink",
     [](const fiotest::TempDir& dir) {
         fiotest::writeBytes(dir.file("elsewhere.txt"), text("new shp"));
         ::symlink("elsewhere.txt", dir.file(kTemporary).c_str());
         return renameOf(kTemporary, inodeOf(dir.file(kTemporary)));
     },
     Judged::Kept},
    {"AnotherFileThanRecorded",
     [](const fiotest::TempDir& dir) {
         fiotest::writeBytes(dir.file(kTemporary), text("new shp"));
         return renameOf(kTemporary, inodeOf(dir.file(kTemporary)) + 1);
     },
     Judged::Kept, true},
    {"AnotherUsersTemporary",
     [](const fiotest::TempDir& dir) {
         fiotest::writeBytes(dir.file(kTemporary), text("new shp"));
         if (::geteuid() == 0)
             (void)::chown(dir.file(kTemporary).c_str(), 1000, 1000);
         return renameOf(kTemporary, inodeOf(dir.file(kTemporary)));
     },
     Judged::Kept},
    {"AsAKilledWriterLeftIt",
     [](const fiotest::TempDir& dir) {
         fiotest::writeBytes(dir.file(kTemporary), text("new shp"));
         return renameOf(kTemporary, inodeOf(dir.file(kTemporary)));
     },
     Judged::Obeyed},
};

class SetRecordBeside : public ::testing::TestWithParam<RecordCase> {};

TEST_P(SetRecordBeside, IsObeyedOnlyWithItsOwnTemporaries)
{
    if (std::string(GetParam().name) == "AnotherUsersTemporary" && ::geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another user";
    fiotest::TempDir dir;
    const std::string key = dir.file("pts.shp");
    fiotest::writeBytes(dir.file("pts_point.shp"), text("user shp"));
    fiotest::writeBytes(dir.file("pts_point.dbf"), text("user dbf"));
    fiotest::writeBytes(dir.file("pts_point.shx"), text("user shx"));
    const std::string record = ".pts.shp.tmp-Rc1abc";
    fiotest::writeBytes(dir.file(record),
                        text("VXFILESET2\n" + GetParam().make(dir) + field("D") + field("pts_point.dbf") + field("E")));
    const Files before = everything(dir);

    { SafeFileSet next(key, isShapefileMember); }
    Files expected = before;
    if (GetParam().judged == Judged::Obeyed) {
        expected["pts_point.shp"] = text("new shp");
        expected.erase("pts_point.dbf");
        expected.erase(kTemporary);
    }
    if (GetParam().judged != Judged::Kept)
        expected.erase(record);
    EXPECT_TRUE(everything(dir) == expected) << "after the next writer began";

    SafeFileSet next(key, isShapefileMember);
    next.add("pts_point.shx", "new shx", 7);
    next.commit();
    expected.erase(record);
    if (GetParam().temporaryGoesWithTheCommit)
        expected.erase(kTemporary);
    expected["pts_point.shx"] = text("new shx");
    EXPECT_TRUE(everything(dir) == expected) << "after its commit";
}

INSTANTIATE_TEST_SUITE_P(All, SetRecordBeside, ::testing::ValuesIn(kRecordCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Saving as root, a leftover of any kind is removed only when it is root's own: a file of
// another user named exactly as a temporary, a work folder or an earlier build's leftover
// stays with all it holds.
TEST(SafeFileWriter, ALeftoverIsRemovedOnlyWhenItIsTheSaversOwn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root may give a file to another user";
    struct Kind {
        const char* name; // as a leftover of the save below
        bool folder;
        std::function<void(const fiotest::TempDir&)> save;
    };
    const auto saveProject = [](const fiotest::TempDir& dir) { SafeFileWriter::writeFile(dir.file("proj.qvp"), "p"); };
    const Kind kinds[] = {
        {".proj.qvp.tmp-Us3rF1", false, saveProject},
        {".proj.qvp.save-a1b2c3", false, saveProject},
        {".pts.shp.tmp-Us3rF1", false, [](const fiotest::TempDir& dir) { SafeFileSet set(dir.file("pts.shp"), isShapefileMember); }},
        {".site.tmp-Us3rF1", true, [](const fiotest::TempDir& dir) { SafeFileSet set(dir.file("site")); }},
    };
    for (const Kind& kind : kinds) {
        for (const uid_t owner : {uid_t(1000), ::geteuid()}) {
            SCOPED_TRACE(std::string(kind.name) + " of uid " + std::to_string(owner));
            fiotest::TempDir dir;
            const std::string path = dir.file(kind.name);
            std::string file = path;
            if (kind.folder) {
                ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
                fiotest::writeBytes(path + "/.vexal-work-folder", Bytes{});
                file = path + "/site_0_0_0.cache";
            }
            fiotest::writeBytes(file, text("the user's"));
            const timespec old[2] = {{std::time(nullptr) - 3600, 0}, {std::time(nullptr) - 3600, 0}};
            for (const std::string& entry : {file, path}) {
                ASSERT_EQ(::lchown(entry.c_str(), owner, owner), 0);
                ASSERT_EQ(::utimensat(AT_FDCWD, entry.c_str(), old, 0), 0);
            }
            kind.save(dir);
            EXPECT_EQ(std::filesystem::exists(file), owner != ::geteuid());
            if (owner != ::geteuid()) {
                EXPECT_EQ(fiotest::readBytes(file), text("the user's"));
            }
        }
    }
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
