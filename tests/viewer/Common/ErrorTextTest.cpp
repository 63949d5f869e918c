#include "Common/ErrorText.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct Case {
    const char* name;
    const char* text;
    const char* fileNamed;
    const char* shown;
};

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
};

class UserErrorText : public ::testing::TestWithParam<Case> {};

TEST_P(UserErrorText, LeavesOutWhereInTheCodeItWasFound)
{
    const Case& c = GetParam();
    EXPECT_EQ(userErrorText(std::runtime_error(c.text), QString::fromUtf8(c.fileNamed)).toStdString(), c.shown);
}

INSTANTIATE_TEST_SUITE_P(All, UserErrorText, ::testing::ValuesIn(kCases),
                         [](const auto& i) { return std::string(i.param.name); });

} // namespace
