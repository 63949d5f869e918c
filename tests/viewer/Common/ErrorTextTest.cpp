/*
 * Fixes the wording userErrorText gives a caught exception or a ready text: code locations are
 * dropped, a file the caller already names is not repeated, and memory or thread shortages become
 * plain advice. A table drives one parameterized test through std::runtime_error, so there only
 * the text can decide. A separate test passes typed exceptions, where the type or error code
 * counts, and texts already in words.
 */
#include "Common/ErrorText.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <new>
#include <stdexcept>
#include <system_error>

namespace {

// Macros and not constants, since the table joins them to a prefix by literal concatenation, which
// a const char* cannot do.
#define kMemoryText                                                                                                   \
    "not enough memory: the program could not get the memory this needs. Close other programs or open fewer clouds " \
    "at once, then try again"
#define kThreadText                                                                                                   \
    "not enough memory to start another thread of work. Close other programs or open fewer clouds at once, then "    \
    "try again"
constexpr const char* kMemory = kMemoryText;

// One row: name becomes the test's suffix, so it must be unique and free of spaces and dashes;
// text is the exception's message; fileNamed is the file the caller names itself; shown is the
// exact expected result.
struct Case {
    const char* name;
    const char* text;
    const char* fileNamed;
    const char* shown;
};

// Near pairs of rows mark the limits of the rule. With /d/a.laz named, "LasReader::readBlock -
// LazChunkTable::read - /d/a.laz: chunk 3 is cut short" loses both locations and the path; with
// /d/a.las named, a message about /d/b.las keeps its path. "Resource temporarily unavailable"
// becomes the thread advice after a colon but stays in parentheses after a failed lock.
const Case kCases[] = {
    {"ClassAndMethod", "LasHeader::parse - /d/a.las: header has 40 bytes, expected 227", "",
     "/d/a.las: header has 40 bytes, expected 227"},
    {"FileNamedByTheCaller", "LasHeader::parse - /d/a.las: header has 40 bytes", "/d/a.las", "header has 40 bytes"},
    {"ClassOnly", "cacheWriter - /d/x.cache: cannot be renamed", "", "/d/x.cache: cannot be renamed"},
    {"Nested", "LasReader::readBlock - LazChunkTable::read - /d/a.laz: chunk 3 is cut short", "/d/a.laz",
     "chunk 3 is cut short"},
    {"PlainText", "not enough memory", "/d/a.las", "not enough memory"},
    {"AnotherFile", "LasReader::open - /d/b.las: no such file", "/d/a.las", "/d/b.las: no such file"},
    {"DashInsideWords", "the file a - b.las is empty", "", "the file a - b.las is empty"},
    // A user's word before a dash is no class: kept.
    {"UsersWordBeforeADash", "Survey - north.las: 3 points", "", "Survey - north.las: 3 points"},
    // Wrapped by a caller that adds its own words: every part loses its class, and the file
    // said once is not said again.
    {"WrappedWrite",
     "LASPointsEditor::flush - /d/a.las: the classes were not saved, the file is unchanged: SafeFileWriter - "
     "/d/a.las: write failed (File too large)",
     "/d/a.las", "the classes were not saved, the file is unchanged: write failed (File too large)"},
    {"WrappedWriteInABox",
     "The classes could not be saved into /d/a.las: LASPointsEditor::flush - /d/a.las: the classes were not saved: "
     "SafeFileWriter - /d/a.las: write failed (File too large)",
     "", "The classes could not be saved into /d/a.las: the classes were not saved: write failed (File too large)"},
    {"AnotherFileInsideIsKept",
     "Unable to write the cache of /d/a.las: TempFilePool - /tmp/c/x.cube: cannot be opened (Too many open files)",
     "", "Unable to write the cache of /d/a.las: /tmp/c/x.cube: cannot be opened (Too many open files)"},
    {"OnALineOfItsOwn", "Unable to open /d/a.las\nLasReader::open - cannot map the file", "",
     "Unable to open /d/a.las\ncannot map the file"},
    // Memory short, as C++ and the system name it, is said as memory.
    {"BadAlloc", "std::bad_alloc", "", kMemory},
    {"BadAllocOfAFile", "CubeCacheWriter::begin - /d/a.cache: std::bad_alloc", "/d/a.cache", kMemory},
    {"OlderSpelling", "Unable to open /d/a.las: Bad::alloc error", "", "Unable to open /d/a.las: " kMemoryText},
    {"ThreadRefused", "Unable to convert /d/a.las: Resource temporarily unavailable", "",
     "Unable to convert /d/a.las: " kThreadText},
    {"LockBusyIsNoThread", "/d/a.las: cannot lock it (Resource temporarily unavailable)", "",
     "/d/a.las: cannot lock it (Resource temporarily unavailable)"},
};

// Empty fixture that carries the row. Its tests are registered under All/UserErrorText, so the
// plain TEST below can share the suite name without mixing fixtures.
class UserErrorText : public ::testing::TestWithParam<Case> {};

TEST_P(UserErrorText, LeavesOutWhereInTheCodeItWasFound)
{
    const Case& c = GetParam();
    EXPECT_EQ(userErrorText(std::runtime_error(c.text), QString::fromUtf8(c.fileNamed)).toStdString(), c.shown);
}

INSTANTIATE_TEST_SUITE_P(All, UserErrorText, ::testing::ValuesIn(kCases),
                         [](const auto& i) { return std::string(i.param.name); });

// What was caught says memory short whatever its text: an allocation that failed, a thread
// the system could not start (EAGAIN), memory the system refused (ENOMEM); another system
// error keeps its words, and a text already in words comes back as it is.
TEST(UserErrorText, ACaughtShortageIsSaidAsMemoryWhateverItsText)
{
    EXPECT_EQ(userErrorText(std::bad_alloc()).toStdString(), kMemoryText);
    // This type derives from std::bad_alloc, so handling the base class covers it.
    EXPECT_EQ(userErrorText(std::bad_array_new_length()).toStdString(), kMemoryText);
    EXPECT_EQ(userErrorText(std::system_error(EAGAIN, std::generic_category())).toStdString(), kThreadText);
    // ENOMEM must be recognised from system_category too, and the "mmap" prefix must not show.
    EXPECT_EQ(userErrorText(std::system_error(ENOMEM, std::system_category(), "mmap")).toStdString(), kMemoryText);
    // what() joins the given text and the system's message; location and file fall away. The
    // expected message is taken from the category because its wording depends on the platform.
    EXPECT_EQ(userErrorText(std::system_error(ENOENT, std::generic_category(), "Reader::open - /d/a.las"),
                            "/d/a.las")
                  .toStdString(),
              std::generic_category().message(ENOENT));
    const QString said = QStringLiteral("The classes could not be saved into /d/a.las: write failed (File too large)");
    EXPECT_EQ(userErrorText(said), said);
    // Converting twice equals converting once, so a text may pass through several callers of
    // userErrorText.
    EXPECT_EQ(userErrorText(userErrorText(QStringLiteral("LasReader::open - /d/a.las: std::bad_alloc"))),
              userErrorText(QStringLiteral("LasReader::open - /d/a.las: std::bad_alloc")));
}

} // namespace
