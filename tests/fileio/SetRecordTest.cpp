// The record a set's writer leaves before its renames, read back from bytes that may be cut
// short by a kill or made by someone else: only a whole record of at least one rename, each
// with its inode, of the key's own temporaries and plain names of its folder is a record.
#include "fileio/detail/SetRecord.h"

#include <gtest/gtest.h>

#include <string>

using fileio::detail::SetRecord;

namespace {

// Holds both shapes of rename: a temporary lying directly in the folder, with an empty folder
// field, and one inside a work folder, whose path starts with that folder's name. The second inode
// is 2^64 - 1, the largest 64 unsigned bits can hold.
SetRecord sample()
{
    SetRecord record;
    record.renames.push_back({".k.shp.tmp-Ab3xYz", "k_point.shp", "", 1234567});
    record.renames.push_back({".k.shp.tmp-Wrk9ab/k_point.dbf", "k_point.dbf", ".k.shp.tmp-Wrk9ab", 18446744073709551615u});
    record.removals.push_back("k_point.prj");
    return record;
}

// Ends the text with a NUL byte. The count-and-char constructor is needed because appending the
// literal "\0" would add nothing: it reads as an empty C string.
std::string field(const std::string& text)
{
    return text + std::string(1, '\0');
}

const std::string kMagic = "VXFILESET2\n";
// A well-formed rename of four fields: kind, temporary, member, inode. Entries that put it first
// can be refused only for what follows it. It and kMagic must stay defined above kForged, which is
// built from them at start-up in order of definition.
const std::string kRename = field("R") + field(".k.shp.tmp-Ab3xYz") + field("k_point.shp") + field("77");

struct Forged {
    const char* name;
    // A std::string, since the bytes contain NULs at which a C string would end.
    std::string bytes;
};

// Each entry is decoded for the key "k.shp". The inode 18446744073709551616 is 2^64, one more than
// the largest that sample() carries, so a parser that wraps would read it as 0.
const Forged kForged[] = {
    {"AnEarlierBuildsRecord", "VXFILESET1\n" + field("R") + field(".k.shp.tmp-Ab3xYz") + field("k_point.shp") + field("E")},
    {"RemovalsOnly", kMagic + field("D") + field("k_point.dbf") + field("D") + field("k_point.shx") + field("E")},
    {"ARenameWithoutItsInode", kMagic + field("R") + field(".k.shp.tmp-Ab3xYz") + field("k_point.shp") + field("E")},
    {"AnInodeOfNoFile", kMagic + field("R") + field(".k.shp.tmp-Ab3xYz") + field("k_point.shp") + field("0") + field("E")},
    {"AnInodePastItsBits", kMagic + field("R") + field(".k.shp.tmp-Ab3xYz") + field("k_point.shp")
                               + field("18446744073709551616") + field("E")},
    {"AnInodeThatIsNoNumber", kMagic + field("R") + field(".k.shp.tmp-Ab3xYz") + field("k_point.shp") + field("-7")
                                  + field("E")},
    {"UnknownKind", kMagic + kRename + field("X") + field("k_point.prj") + field("E")},
    {"NoClosingField", kMagic + field("D") + field("k_point.prj")},
    {"BytesAfterTheEnd", kMagic + kRename + field("E") + "x"},
    {"AnotherKeysTemporary", kMagic + field("R") + field(".survey.las.tmp-Ab3xYz") + field("k_point.shp") + field("77") + field("E")},
    {"ALookAlikeTemporary", kMagic + field("R") + field(".k.shp.tmp-backup") + field("k_point.shp") + field("77") + field("E")},
    {"AWorkFolderOfAnotherKey", kMagic + field("A") + field(".m.tmp-Wrk9ab") + field("k_point.shp") + field("77") + field("E")},
    {"AMemberInAnotherFolder", kMagic + field("R") + field(".k.shp.tmp-Ab3xYz") + field("../survey.las") + field("77") + field("E")},
    {"AMemberThatIsTheFolder", kMagic + field("R") + field(".k.shp.tmp-Ab3xYz") + field("..") + field("77") + field("E")},
    {"AnEmptyMember", kMagic + field("R") + field(".k.shp.tmp-Ab3xYz") + field("") + field("77") + field("E")},
    {"ARemovalInASubfolder", kMagic + kRename + field("D") + field("notes/report.txt") + field("E")},
    {"ARemovalByAbsolutePath", kMagic + kRename + field("D") + field("/home/user/survey.las") + field("E")},
};

class ForgedRecord : public ::testing::TestWithParam<Forged> {};

TEST_P(ForgedRecord, IsNoRecord)
{
    SetRecord record;
    EXPECT_FALSE(fileio::detail::decodeRecord(GetParam().bytes, "k.shp", record));
}

// The names become part of the test names, so each must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(All, ForgedRecord, ::testing::ValuesIn(kForged),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(SetRecord, ReadsBackWholeAndNoCutOfItCounts)
{
    const std::string bytes = fileio::detail::encodeRecord(sample());
    SetRecord back;
    ASSERT_TRUE(fileio::detail::decodeRecord(bytes, "k.shp", back));
    // Asserted rather than expected, because the lines below index both renames.
    ASSERT_EQ(back.renames.size(), 2u);
    EXPECT_EQ(back.renames[0].temporary, ".k.shp.tmp-Ab3xYz");
    EXPECT_EQ(back.renames[0].member, "k_point.shp");
    EXPECT_EQ(back.renames[0].inode, 1234567u);
    EXPECT_EQ(back.renames[1].inode, 18446744073709551615u);
    EXPECT_EQ(back.renames[1].folder, ".k.shp.tmp-Wrk9ab");
    EXPECT_EQ(back.renames[1].temporary, ".k.shp.tmp-Wrk9ab/k_point.dbf");
    EXPECT_EQ(back.removals, std::vector<std::string>{"k_point.prj"});
    // The same whole bytes fail under another key, since their temporaries carry "k.shp" in their
    // names.
    SetRecord other;
    EXPECT_FALSE(fileio::detail::decodeRecord(bytes, "m.shp", other)) << "read as another key's";
    // Runs from the empty string to all but the last byte; the full length is left out because it
    // does decode.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        SetRecord cut;
        EXPECT_FALSE(fileio::detail::decodeRecord(bytes.substr(0, size), "k.shp", cut)) << size << " bytes";
    }
}

} // namespace
