#include "fileio/InputFile.h"

#include "FileFixtures.h"
#include "support/OpenedFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Status = InputFile::Status;

struct Case {
    const char* name;
    Status expected;
    std::uint64_t maxBytes;
};

class InputFileOpen : public ::testing::TestWithParam<Case> {};

// Makes what each case names at `path`; a FIFO never has a writer, so an open that waited
// would hang the test instead of failing it.
void make(const std::string& name, const fiotest::TempDir& dir, const std::string& path)
{
    const std::string what = name;
    if (what == "regular" || what == "regularAtTheBound" || what == "tooLarge")
        fiotest::writeBytes(path, std::vector<std::uint8_t>(100, 7));
    else if (what == "fifo")
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    else if (what == "linkToFifo") {
        ASSERT_EQ(::mkfifo(dir.file("pipe").c_str(), 0600), 0);
        std::filesystem::create_symlink(dir.file("pipe"), path);
    } else if (what == "device")
        std::filesystem::create_symlink("/dev/zero", path);
    else if (what == "folder")
        std::filesystem::create_directory(path);
    else if (what == "danglingLink")
        std::filesystem::create_symlink(dir.file("nowhere"), path);
}

TEST_P(InputFileOpen, OpensOnlyRegularFilesWithinTheBoundAndNeverWaits)
{
    fiotest::TempDir dir;
    const std::string path = dir.file("in.las");
    make(GetParam().name, dir, path);
    vxtest::OpenedFiles opened(dir.path().string());
    ASSERT_TRUE(opened.watching()) << "no open notices on this system";
    const InputFile file = InputFile::open(path, GetParam().maxBytes);
    EXPECT_EQ(file.status(), GetParam().expected);
    EXPECT_EQ(file.isOpen(), file.fd() >= 0);
    EXPECT_EQ(file.problem().empty(), file.isOpen());

    std::string bytes;
    std::string problem;
    EXPECT_EQ(InputFile::readAll(path, GetParam().maxBytes, bytes, &problem), GetParam().expected);
    EXPECT_EQ(bytes.size(), GetParam().expected == Status::Open ? 100u : 0u);
    EXPECT_EQ(problem, file.problem());

    // What is already no file is refused by a look at it: a pipe is never opened, so a writer
    // waiting at it is not let go.
    const std::vector<std::string> names = opened.names();
    const bool refusedUnopened = GetParam().expected == Status::NotAFile || GetParam().expected == Status::Missing;
    EXPECT_EQ(names.empty(), refusedUnopened) << (names.empty() ? std::string("nothing opened") : names.front());
}

INSTANTIATE_TEST_SUITE_P(Kinds, InputFileOpen,
                         ::testing::Values(Case{"regular", Status::Open, 1000}, Case{"regularAtTheBound", Status::Open, 100},
                                           Case{"tooLarge", Status::TooLarge, 99}, Case{"fifo", Status::NotAFile, 1000},
                                           Case{"linkToFifo", Status::NotAFile, 1000},
                                           Case{"device", Status::NotAFile, 1000}, Case{"folder", Status::NotAFile, 1000},
                                           Case{"missing", Status::Missing, 1000},
                                           Case{"danglingLink", Status::Missing, 1000}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(InputFile, TheDescriptorReadsTheFileAndIsHandedOver)
{
    fiotest::TempDir dir;
    fiotest::writeBytes(dir.file("a"), {1, 2, 3, 4});
    InputFile file = InputFile::open(dir.file("a"));
    ASSERT_TRUE(file.isOpen());
    std::uint8_t got[4] = {};
    ASSERT_TRUE(file.readExactly(got, 4));
    EXPECT_EQ(got[3], 4);
    EXPECT_FALSE(file.readExactly(got, 1)) << "at the end";
    InputFile moved = std::move(file);
    EXPECT_FALSE(file.isOpen());
    const int fd = moved.release();
    EXPECT_GE(fd, 0);
    EXPECT_FALSE(moved.isOpen());
    ::close(fd);
}

} // namespace
