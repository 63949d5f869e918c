// Every kind of file the programs save, through the one writer, against everything that can
// happen to a save: a disk full at every byte count, a kill at every step, a link, a pipe or
// a device where the file should be, a folder that takes no new file. The earlier file, or
// the earlier set of files, is whole every time; the failure names the file and the reason;
// and the next save leaves nothing behind.
#include "fileio/SafeFileWriter.h"
#include "fileio/NumberText.h"

#include "FileFixtures.h"
#include "support/ChildEnd.h"
#include "support/FileSizeLimit.h"
#include "support/KilledAtWriterStep.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

using ::testing::AllOf;
using ::testing::HasSubstr;

namespace {

using Bytes = std::vector<std::uint8_t>;
// A folder as the test sees it: each entry's bytes, or for what is no regular file its kind.
using Files = std::map<std::string, Bytes>;

Bytes text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// Bytes no two rows share, so that a file of one save can never pass for another's.
Bytes varied(std::size_t size, unsigned seed)
{
    Bytes b(size);
    std::uint32_t x = seed * 2654435761u + 1;
    for (std::uint8_t& v : b) {
        x = x * 1664525u + 1013904223u;
        v = std::uint8_t(x >> 24);
    }
    return b;
}

std::string iniText(int keys, double base)
{
    std::string s = "[General]\nfirstRun=false\nusedLocale=pl_PL\n\n[Display]\n";
    for (int i = 0; i < keys; ++i)
        s += "Wysoko%C5%9B%C4%87" + std::to_string(i) + "=" + NumberText::fixed(base + i * 28.5) + "\n";
    s += "\n[MW]\ngeometry=@ByteArray(\\x1\\xd9\\xd0\\xcb\\0\\x3)\n";
    return s;
}

enum class Shape {
    Whole,   // one call with every byte (a project, a marker file, a picture)
    Stream,  // written block by block, past the writer's buffer (a cube of a cache, a LAS file)
    Patched, // a header patched once the body is written (a LAS file, a TIFF)
    Set,     // files that belong together (a Shapefile's .shp, .shx, .dbf and .cpg)
    Adopted, // a set some of whose files another writer makes in the set's work folder (a cube
             // cache: the cubes by the cube builder, the companions by the set)
};

struct Save {
    const char* name;
    Shape shape;
    std::string target; // the file, or the name that stands for a set
    Files earlier;      // the folder before the save (the user's other files among them)
    Files written;      // what the save writes
    std::vector<std::string> removed; // files of the earlier set the new one has not
    std::size_t stride = 1;           // byte counts tried under a full disk (see limits())
    std::set<std::string> adopted = {}; // files of `written` that another writer makes
};

bool isSet(const Save& s)
{
    return s.shape == Shape::Set || s.shape == Shape::Adopted;
}

std::string hazardName(const Save& s)
{
    // What a pipe or a device may take the place of: the file, or one member of a set (one
    // another writer made, when there are such).
    if (!s.adopted.empty())
        return *s.adopted.begin();
    return isSet(s) ? s.written.begin()->first : s.target;
}

constexpr std::size_t kHeader = 227; // a LAS 1.2 header
constexpr std::size_t kBlock = 65536;

const std::vector<Save>& saves()
{
    static const std::vector<Save> all = [] {
        std::vector<Save> v;
        v.push_back({"ProjectSettings", Shape::Whole, "Pomiar łąki.qvp",
                     {{"Pomiar łąki.qvp", text(iniText(20, 301.5))}, {"notatki.txt", text("moje\n")}},
                     {{"Pomiar łąki.qvp", text(iniText(45, 1802.25))}},
                     {}});
        v.push_back({"MarkerGroups", Shape::Whole, "groups.dat",
                     {{"groups.dat", text("Default|255;0;0;255|1|1\r\n")}},
                     {{"groups.dat", text("Default|255;0;0;255|1|1\r\nŁąka|0;128;255;200|3|0\r\nДорога|12;12;12;255|2|1\r\n")}},
                     {}});
        v.push_back({"NewMarkerText", Shape::Whole, "markers.txt", {},
                     {{"markers.txt", text("DESCRIPTION=Point Feature\r\nNAME=P1\r\n500123.457,400001.000,101.250\r\n\r\n")}},
                     {}});
        Bytes las = varied(kHeader + 34 * 60, 3);
        v.push_back({"LasWithPatchedHeader", Shape::Patched, "survey.las", {{"survey.las", varied(1500, 4)}},
                     {{"survey.las", las}}, {}});
        v.push_back({"CubePastTheBuffer", Shape::Stream, "0_0_0.cache", {{"0_0_0.cache", varied(70000, 5)}},
                     {{"0_0_0.cache", varied((4u << 20) + 5000, 6)}}, {}, 65521});
        v.push_back({"ShapefileSet", Shape::Set, "Trasa.shp",
                     {{"Trasa_point.shp", varied(900, 7)},
                      {"Trasa_point.shx", varied(140, 8)},
                      {"Trasa_point.dbf", varied(1300, 9)},
                      {"Trasa_point.cpg", text("UTF-8")},
                      {"Trasa_point.prj", text("GEOGCS[\"WGS 84\"]")},
                      {"Trasa_linestring.shp", varied(300, 10)},
                      {"notatki.txt", text("moje\n")}},
                     {{"Trasa_point.shp", varied(1700, 11)},
                      {"Trasa_point.shx", varied(260, 12)},
                      {"Trasa_point.dbf", varied(2600, 13)},
                      {"Trasa_point.cpg", text("UTF-8")}},
                     {"Trasa_point.prj"}});
        v.push_back({"CubeCacheSet", Shape::Adopted, "Pomiar łąki",
                     {{"Pomiar łąki_0_0_0.cache", varied(3000, 14)},
                      {"Pomiar łąki_1_0_0.cache", varied(2000, 15)},
                      {"Pomiar łąki.box", varied(112, 16)},
                      {"Pomiar łąki.classList", varied(16, 17)},
                      {"Pomiar łąki.hdr", varied(512, 18)},
                      {"Pomiar łąki_plan.dwg", varied(700, 19)}},
                     {{"Pomiar łąki_0_0_0.cache", varied(5200, 20)},
                      {"Pomiar łąki_0_-1_0.cache", varied(4100, 21)},
                      {"Pomiar łąki.box", varied(112, 22)},
                      {"Pomiar łąki.classList", varied(20, 23)},
                      {"Pomiar łąki.hdr", varied(512, 24)}},
                     {"Pomiar łąki_1_0_0.cache"},
                     7,
                     {"Pomiar łąki_0_0_0.cache", "Pomiar łąki_0_-1_0.cache"}});
        return v;
    }();
    return all;
}

Files expectedAfter(const Save& s)
{
    Files files = s.earlier;
    for (const std::string& name : s.removed)
        files.erase(name);
    for (const auto& [name, bytes] : s.written)
        files[name] = bytes;
    return files;
}

std::size_t largestWritten(const Save& s)
{
    std::size_t largest = 0;
    for (const auto& [name, bytes] : s.written)
        largest = std::max(largest, bytes.size());
    return largest;
}

// Every byte count below the largest file written, or for a large one: the first bytes,
// every `stride`-th, each around the writer's buffer and each of the last block.
std::vector<std::uint64_t> limits(const Save& s)
{
    const std::uint64_t size = largestWritten(s);
    std::set<std::uint64_t> all;
    for (std::uint64_t n = 0; n < size; n += s.stride)
        all.insert(n);
    if (s.stride > 1) {
        for (std::uint64_t n = 0; n < 64; ++n)
            all.insert(n);
        for (std::uint64_t n = (4u << 20) - 40; n < (4u << 20) + 40 && n < size; ++n)
            all.insert(n);
        for (std::uint64_t n = size > 64 ? size - 64 : 0; n < size; ++n)
            all.insert(n);
    }
    return {all.begin(), all.end()};
}

// A writer of whole files of its own, as the cube builder is: plain writes through its own
// handle, its failures said with the file and the reason.
void writeAsAnotherWriter(const std::string& path, const Bytes& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        throw SafeFileWriter::Error(path, std::strerror(errno));
    for (std::size_t at = 0; at < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + at, std::min(kBlock, bytes.size() - at));
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            ::close(fd);
            throw SafeFileWriter::Error(path, std::strerror(error));
        }
        at += std::size_t(n);
    }
    if (::close(fd) != 0)
        throw SafeFileWriter::Error(path, std::strerror(errno));
}

// The members of a set by its key: the Shapefiles of "Trasa.shp" are "Trasa_<kind>.<part>", a
// cache's files begin with its name.
SafeFileSet::MemberRule members(const Save& s)
{
    const std::string stem = s.shape == Shape::Set ? s.target.substr(0, s.target.rfind('.')) + "_" : s.target;
    return [stem](const std::string& name) { return name.size() > stem.size() && name.rfind(stem, 0) == 0; };
}

void perform(const fiotest::TempDir& dir, const Save& s)
{
    switch (s.shape) {
    case Shape::Whole: {
        const Bytes& bytes = s.written.at(s.target);
        SafeFileWriter::writeFile(dir.file(s.target), bytes.data(), bytes.size());
        return;
    }
    case Shape::Stream: {
        const Bytes& bytes = s.written.at(s.target);
        SafeFileWriter out(dir.file(s.target));
        for (std::size_t at = 0; at < bytes.size(); at += kBlock)
            out.write(bytes.data() + at, std::min(kBlock, bytes.size() - at));
        out.commit();
        return;
    }
    case Shape::Patched: {
        const Bytes& bytes = s.written.at(s.target);
        SafeFileWriter out(dir.file(s.target));
        out.write(Bytes(kHeader, 0));
        out.write(bytes.data() + kHeader, bytes.size() - kHeader);
        out.writeAt(0, bytes.data(), kHeader);
        out.commit();
        return;
    }
    case Shape::Set: {
        SafeFileSet set(dir.file(s.target), members(s));
        for (const auto& [name, bytes] : s.written)
            set.add(name, bytes.data(), bytes.size());
        for (const std::string& name : s.removed)
            set.removeWithCommit(name);
        set.commit();
        return;
    }
    case Shape::Adopted: {
        SafeFileSet set(dir.file(s.target), members(s));
        for (const std::string& name : s.adopted) {
            writeAsAnotherWriter(set.workFolder() + "/" + name, s.written.at(name));
            set.adopt(name);
        }
        for (const auto& [name, bytes] : s.written)
            if (!s.adopted.count(name))
                set.add(name, bytes.data(), bytes.size());
        // The earlier set's files by their names, as a cache's cubes.
        set.removeOthersWithCommit([&s](const std::string& name) {
            return std::find(s.removed.begin(), s.removed.end(), name) != s.removed.end();
        });
        set.commit();
        return;
    }
    }
}

Files snapshot(const fiotest::TempDir& dir)
{
    Files files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        const std::string name = entry.path().filename().string();
        if (entry.is_symlink())
            files[name] = text("<link to " + std::filesystem::read_symlink(entry.path()).string() + ">");
        else if (entry.is_regular_file())
            files[name] = fiotest::readBytes(entry.path().string());
        else
            files[name] = text("<not a file>");
    }
    return files;
}

// A temporary of ours: "." + a name + ".tmp-" + six letters or digits.
bool isTemporary(const std::string& name)
{
    return name.size() > 12 && name[0] == '.' && name.compare(name.size() - 11, 5, ".tmp-") == 0;
}

Files withoutTemporaries(Files files)
{
    for (auto it = files.begin(); it != files.end();)
        it = isTemporary(it->first) ? files.erase(it) : std::next(it);
    return files;
}

void lay(const fiotest::TempDir& dir, const Files& files)
{
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        std::filesystem::remove_all(entry.path());
    for (const auto& [name, bytes] : files)
        fiotest::writeBytes(dir.file(name), bytes);
}

// Names of the folder's entries, for messages.
std::string names(const Files& files)
{
    std::string s;
    for (const auto& [name, bytes] : files)
        s += name + " (" + std::to_string(bytes.size()) + ") ";
    return s;
}

class SaveOfEveryKind : public ::testing::TestWithParam<Save> {};

TEST_P(SaveOfEveryKind, AFullDiskAtEveryByteCountKeepsTheEarlierFilesAndSaysWhy)
{
    const Save& s = GetParam();
    fiotest::TempDir dir;
    for (const std::uint64_t limit : limits(s)) {
        lay(dir, s.earlier);
        std::string what;
        {
            const vxtest::FileSizeLimit full(limit);
            ASSERT_TRUE(full.active());
            try {
                perform(dir, s);
            } catch (const SafeFileWriter::Error& e) {
                what = e.what();
            }
        }
        ASSERT_THAT(what, AllOf(HasSubstr(dir.path().string()), HasSubstr(std::strerror(EFBIG)))) << limit;
        const Files after = snapshot(dir);
        ASSERT_TRUE(after == s.earlier) << "at " << limit << " bytes: " << names(after);
    }
    perform(dir, s);
    EXPECT_TRUE(snapshot(dir) == expectedAfter(s)) << names(snapshot(dir));
}

// Kills the save at its `step`-th step. True when it was killed, false when it ended first.
bool killedAt(const fiotest::TempDir& dir, const Save& s, int step)
{
    return vxtest::killedAtWriterStep(step, [&] {
        perform(dir, s);
        return true;
    });
}

TEST_P(SaveOfEveryKind, AKillAtEveryStepLeavesTheEarlierOrTheNewFilesWholeAndTheNextSaveNothingElse)
{
    const Save& s = GetParam();
    fiotest::TempDir dir;
    const Files earlier = s.earlier;
    const Files after = expectedAfter(s);
    vxtest::KillOutcomes outcomes;
    int step = 0;
    for (;; ++step) {
        SCOPED_TRACE("killed at step " + std::to_string(step));
        lay(dir, earlier);
        if (!killedAt(dir, s, step))
            break;
        // The next save finishes or removes what the killed one left before it writes: even
        // one that then fails (a full disk) leaves the earlier or the new files whole and
        // nothing else.
        {
            const vxtest::FileSizeLimit full(0);
            ASSERT_TRUE(full.active());
            EXPECT_THROW(perform(dir, s), SafeFileWriter::Error);
        }
        const Files found = snapshot(dir);
        EXPECT_TRUE(found == earlier || found == after) << "after a failed next save: " << names(found);
        lay(dir, earlier);
        ASSERT_TRUE(killedAt(dir, s, step));
        // A writer killed between the renames of a set leaves it half new: the next writer of
        // the set finishes it as it begins.
        if (isSet(s)) {
            SafeFileSet next(dir.file(s.target), members(s));
        }
        const Files seen = withoutTemporaries(snapshot(dir));
        outcomes.count(seen, earlier, after, "files", [&] { return names(seen); });
        perform(dir, s);
        EXPECT_TRUE(snapshot(dir) == after) << "left behind: " << names(snapshot(dir));
    }
    EXPECT_TRUE(snapshot(dir) == after);
    EXPECT_GE(step, isSet(s) ? 6 : 3) << "the steps of a save";
    EXPECT_GT(outcomes.keptEarlier, 0);
    EXPECT_GT(outcomes.madeNew, 0);
}

// What stands where the file should be is never written over: a pipe (its open would wait
// for a writer), a device node the test makes, a link to one; the refusal is said in the
// same words for every kind of file.
TEST_P(SaveOfEveryKind, APipeOrADeviceIsNeverWrittenOver)
{
    const Save& s = GetParam();
    for (const std::string kind : {"pipe", "device", "link to a device"}) {
        SCOPED_TRACE(kind);
        fiotest::TempDir dir;
        lay(dir, s.earlier);
        const std::string path = dir.file(hazardName(s));
        std::filesystem::remove(path);
        if (kind == "pipe") {
            ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
        } else {
            const std::string node = kind == "device" ? path : dir.file("null.node");
            if (::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0)
                GTEST_SKIP() << "mknod of a device node is not permitted here (" << std::strerror(errno) << ")";
            if (node != path)
                std::filesystem::create_symlink(node, path);
        }
        const Files before = snapshot(dir);
        std::string what;
        try {
            perform(dir, s);
        } catch (const SafeFileWriter::Error& e) {
            what = e.what();
        }
        EXPECT_THAT(what, AllOf(HasSubstr(hazardName(s)), HasSubstr(SafeFileWriter::notRegularFileReason())));
        EXPECT_TRUE(snapshot(dir) == before) << names(snapshot(dir));
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_TRUE(kind == "pipe" ? S_ISFIFO(st.st_mode) : S_ISCHR(st.st_mode));
    }
}

// Through a link the file it points at is replaced and the link stays; a set is replaced only
// in its own folder, so a link among its files is refused as a pipe is.
TEST_P(SaveOfEveryKind, ThroughALinkTheLinkedFileIsReplacedAndTheLinkStays)
{
    const Save& s = GetParam();
    fiotest::TempDir dir;
    Files earlier = s.earlier;
    const std::string name = hazardName(s);
    const Bytes elsewhere = varied(333, 99);
    earlier.erase(name);
    lay(dir, earlier);
    std::filesystem::create_directory(dir.file("elsewhere"));
    fiotest::writeBytes(dir.file("elsewhere/real"), elsewhere);
    std::filesystem::create_symlink(dir.file("elsewhere/real"), dir.file(name));
    std::string what;
    try {
        perform(dir, s);
    } catch (const SafeFileWriter::Error& e) {
        what = e.what();
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file(name)));
    if (isSet(s)) {
        EXPECT_THAT(what, HasSubstr(SafeFileWriter::notRegularFileReason()));
        EXPECT_EQ(fiotest::readBytes(dir.file("elsewhere/real")), elsewhere);
    } else {
        EXPECT_EQ(what, "");
        EXPECT_EQ(fiotest::readBytes(dir.file("elsewhere/real")), s.written.at(name));
        EXPECT_EQ(std::filesystem::directory_iterator(dir.file("elsewhere"))->path().filename(), "real");
    }
}

// A folder that takes no new file (no write permission; the save runs as a user without the
// privilege to ignore that): the earlier files stay and the failure names the folder's refusal.
TEST_P(SaveOfEveryKind, AFolderThatTakesNoNewFileKeepsTheEarlierFiles)
{
    const Save& s = GetParam();
    fiotest::TempDir dir;
    lay(dir, s.earlier);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        // Root writes into any folder: the save runs as nobody, who may read but not write.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
            ::_exit(3);
        std::string what = "no failure";
        try {
            perform(dir, s);
        } catch (const SafeFileWriter::Error& e) {
            what = e.what();
        }
        if (::write(pipeFds[1], what.data(), what.size()) < 0)
            ::_exit(4);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string what;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        what.append(buffer, std::size_t(n));
    ::close(pipeFds[0]);
    const int status = vxtest::childEnd(child, "the save as another user");
    ::chmod(dir.path().c_str(), 0700);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the save as another user did not run";
    EXPECT_THAT(what, AllOf(HasSubstr(dir.path().string()), HasSubstr(std::strerror(EACCES))));
    EXPECT_TRUE(snapshot(dir) == s.earlier) << names(snapshot(dir));
}

INSTANTIATE_TEST_SUITE_P(All, SaveOfEveryKind, ::testing::ValuesIn(saves()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
