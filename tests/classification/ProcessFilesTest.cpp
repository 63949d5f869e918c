#include "classification/Classification_Process.h"
#include "classification/Modifier.h"

#include "CoutCapture.h"
#include "DefaultSequence.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <sys/resource.h>

using ::testing::ElementsAreArray;

namespace {

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quillantXXXXXX").string();
        m_path = mkdtemp(pattern.data());
    }
    ~TempDir() { std::filesystem::remove_all(m_path); }
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

private:
    std::filesystem::path m_path;
};

} // namespace

TEST(IniFile, DefaultTextLineByLine)
{
    Classification_Process p(false);
    std::ostringstream out;
    p.write_ini(out);
    const std::string text = out.str();
    EXPECT_THAT(CoutCapture::splitLines(text),
                ElementsAreArray({"[NVC]", "inner=100", "", "[Ground]", "LowestRange=0",
                                  "Iterations=40", "", "[Building]", "minNoN=15",
                                  "procOfBP=0.2", "procOfGhost=1", "iterations_BB=10",
                                  "iterations_BB2=1", "detailsHeight=2", "", "[Vegetation]",
                                  "procOfChaos=0.2", "procOfGhostsVeg=0", "procOfOrder=0.8",
                                  "procOfPlant=0.15", "iterations_veg=8", "lowveg_ratio=0"}));
    EXPECT_EQ(text.back(), '0');   // no line end after the last value
}

TEST(IniFile, CarriesTheTunedValues)
{
    Classification_Process p(false);
    Modifier m(&p);
    m.modify_bughost(0.25);
    m.modify_vegeexp(1);
    std::ostringstream out;
    p.write_ini(out);
    EXPECT_THAT(out.str(), ::testing::HasSubstr("\nprocOfGhost=0.75\n"));
    EXPECT_THAT(out.str(), ::testing::HasSubstr("\nprocOfChaos=0.1\n"));
    EXPECT_THAT(out.str(), ::testing::HasSubstr("\nprocOfOrder=0.9\n"));
    EXPECT_THAT(out.str(), ::testing::HasSubstr("\nprocOfPlant=0.075\n"));
}

TEST(MacroFile, TunedGroundGrowthLinesCarryTheDoubledValues)
{
    Classification_Process p(false);
    Modifier m(&p);
    m.modify_grndgrw(1);
    std::ostringstream out;
    p.write_macro(out, "P", GROUND);
    EXPECT_THAT(out.str(), ::testing::HasSubstr(
                               "\nGround_Expand NoCalc 2 12 7 EndCalc 0.1 20 1 92 0.4 0 70 2\n"));
    EXPECT_THAT(out.str(), ::testing::HasSubstr(
                               "\nGround_Expand NoCalc 2 12 7 EndCalc 0.24 20 25 92 0.8 0 2 2\n"));
}

TEST(TextFiles, WrittenAtThePathAndReplacingWhatWasThere)
{
    TempDir dir;
    Classification_Process p(false);
    {
        std::ofstream old(dir / "m.txt");
        old << std::string(10000, 'x');
    }
    p.write_macro_file((dir / "m.txt").string(), "tuning.ini", ALL_CLASSES);
    p.write_ini_file((dir / "tuning.ini").string());

    std::vector<std::string> expected =
        quillanttest::defaultMacroLines("tuning.ini", {true, true, true, true, true});
    EXPECT_THAT(CoutCapture::splitLines(readFile(dir / "m.txt")), ElementsAreArray(expected));
    std::ostringstream ini;
    p.write_ini(ini);
    EXPECT_EQ(readFile(dir / "tuning.ini"), ini.str());
}

TEST(TextFiles, UnopenablePathWritesNothingAndReportsNothing)
{
    TempDir dir;
    Classification_Process p(false);
    CoutCapture capture;
    p.write_macro_file((dir / "missing" / "m.txt").string(), "P", ALL_CLASSES);
    p.write_ini_file((dir / "missing" / "t.ini").string());
    EXPECT_EQ(capture.text(), "");
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

namespace {

// Lets this process write files of at most `bytes` bytes while it lives: a longer write fails
// half way (EFBIG) instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

} // namespace

TEST(TextFiles, AWriteThatFailsHalfWayLeavesTheEarlierFileIntact)
{
    TempDir dir;
    Classification_Process p(false);
    const std::string earlier = "earlier file\n" + std::string(300, 'x');
    for (const char* name : {"m.txt", "t.ini"}) {
        std::ofstream old(dir / name, std::ios::binary);
        old << earlier;
    }
    {
        CoutCapture capture;
        FileSizeLimit limit(100);   // the macro and the INI text are both longer
        p.write_macro_file((dir / "m.txt").string(), "P", ALL_CLASSES);
        p.write_ini_file((dir / "t.ini").string());
        EXPECT_EQ(capture.text(), "");
    }
    EXPECT_EQ(readFile(dir / "m.txt"), earlier);
    EXPECT_EQ(readFile(dir / "t.ini"), earlier);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / ""),
                            std::filesystem::directory_iterator()),
              2);   // no temporary left behind
}
