/*
 * Checks the coordinate system table from its parsers upwards: single lines first, then whole
 * files, lookups, activation, error texts and filtering, and last the generated tables. A table
 * has to be given its directory and then loaded with LoadProj4() before it can answer. Filtering
 * keeps its place inside the table: SetFilter() chooses the words, GetFirstVisible() starts a pass
 * and GetNextVisible() continues it until an empty name.
 */
#include "Tools/CoordSysTable.h"

#include "CoordsysTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace coordstest;
using ::testing::ElementsAre;

namespace {

// A line beginning with '#' takes the next line as its definition, whatever that is. The two name
// lines in a row therefore use each other up, and the <4000> line is left without a name and
// skipped. Five entries remain, in the order 2180, 32633, 4326, 2180, 9999.
const QByteArray kSmallEpsg =
    "; comment lines that do not begin with '#' are skipped\n"
    "# ETRF2000-PL / CS92\n"
    "<2180> +proj=tmerc +lat_0=0 +lon_0=19 +k=0.9993 +x_0=500000 +y_0=-5300000 +ellps=GRS80 "
    "+units=m +no_defs <>\n"
    "#WGS 84 / UTM zone 33N\n"
    "<32633> +proj=utm +zone=33 +datum=WGS84 +units=m +no_defs <>\n"
    "# name line followed by another name line\n"
    "# Lost System\n"
    "<4000> +proj=longlat +ellps=GRS80 <>\n"
    "# WGS 84\n"
    "<4326> +proj=longlat +datum=WGS84 +no_defs <>\n"
    "# Duplicate code\n"
    "<2180> +proj=longlat +ellps=GRS80 <>\n"
    "# South West System\n"
    "<9999> +proj=longlat +ellps=GRS80 <>\n";
// The lines vary on purpose: with and without a colon, with no space after it, and one with no
// codes at all, which adds nothing.
const QByteArray kSmallAxes =
    "ne: 2180 4326\n"
    "en 32633\n"
    "sw:9999\n"
    "en: 4326\n"  // a later line does not change the first one's answer
    "ne:\n";

// Collects one full pass over the names the current filter lets through. An empty name can serve
// as the end mark because every entry's name starts with its code.
QStringList visibleNames(coordSysTable& table)
{
    QStringList names;
    for (QString n = table.GetFirstVisible(); !n.isEmpty(); n = table.GetNextVisible())
        names << n;
    return names;
}

} // namespace

TEST(CoordSysTableParse, NameLineWithOrWithoutSpaceAndCodePrefix)
{
    coordSysItem spaced, tight;
    ASSERT_TRUE(coordSysTable::ParseSystemLines("# ETRF2000-PL / CS92", "<2180> +proj=tmerc <>",
                                                &spaced));
    ASSERT_TRUE(coordSysTable::ParseSystemLines("#ETRF2000-PL / CS92", "<2180> +proj=tmerc <>",
                                                &tight));
    // The code is put in front of the name, and '#' and the space after it are dropped, so both
    // spellings give the same name. The definition is what lies between the code's '>' and the
    // closing "<>".
    EXPECT_EQ(spaced.name, "2180 : ETRF2000-PL / CS92");
    EXPECT_EQ(tight.name, spaced.name);
    EXPECT_EQ(spaced.epsgID, 2180);
    EXPECT_EQ(spaced.proj4Def, " +proj=tmerc ");  // taken whole, with its spaces
}

// One refused pair of lines. name becomes part of the test's name, where GoogleTest accepts no
// spaces or punctuation.
struct BrokenPair {
    const char* name;
    const char* nameLine;
    const char* definitionLine;
};

class CoordSysTableRejectsPair : public ::testing::TestWithParam<BrokenPair> {};

TEST_P(CoordSysTableRejectsPair, AndSkipsIt)
{
    coordSysItem item;
    EXPECT_FALSE(coordSysTable::ParseSystemLines(GetParam().nameLine, GetParam().definitionLine,
                                                 &item));
}

INSTANTIATE_TEST_SUITE_P(
    All, CoordSysTableRejectsPair,
    ::testing::Values(BrokenPair{"EmptyDefinition", "# A", ""},
                      BrokenPair{"EmptyName", "", "<1> +proj=longlat <>"},
                      BrokenPair{"NameWithoutHash", "A", "<1> +proj=longlat <>"},
                      BrokenPair{"OnePiece", "# A", "<1>"},
                      BrokenPair{"NoBrackets", "# A", "+proj=longlat"},
                      BrokenPair{"CodeNotANumber", "# A", "<abc> +proj=longlat <>"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(CoordSysTableParse, AxisLineTokensSplitAtColonAndSpace)
{
    axisOrientationItem colon, plain, junk, none;
    ASSERT_TRUE(coordSysTable::ParseAxisLine("ne: 2180 2177", &colon));
    ASSERT_TRUE(coordSysTable::ParseAxisLine("ne 2180 2177", &plain));
    EXPECT_EQ(colon.axisOrder, "ne");
    EXPECT_EQ(colon.epsgCodes, plain.epsgCodes);
    EXPECT_THAT(colon.epsgCodes, ElementsAre(2180, 2177));
    // Of the six tokens, "x" and "2.5" are not whole numbers, 0 is no code, and 99999999999 is
    // beyond a 32-bit int, whose maximum is 2147483647. That leaves 5 and 7: a bad token does not
    // spoil the line.
    ASSERT_TRUE(coordSysTable::ParseAxisLine("en:x 5 2.5 0 99999999999 7", &junk));
    EXPECT_THAT(junk.epsgCodes, ElementsAre(5, 7));  // a token that is no code is no EPSG 0
    EXPECT_FALSE(coordSysTable::ParseAxisLine("ne:", &none));
    EXPECT_FALSE(coordSysTable::ParseAxisLine("", &none));
}

TEST(CoordSysTableLoad, ReadsPairsAndAxisOrders)
{
    TableDir files(kSmallEpsg, kSmallAxes);
    coordSysTable table;
    table.setApplicationDirectory(files.path() + "/");  // a trailing separator is accepted
    QString error;
    ASSERT_TRUE(table.LoadProj4(&error)) << error.toStdString();

    // "# Lost System" was read as the definition of the line before it, so neither is kept.
    ASSERT_EQ(table.GetItemsNumber(), 5);
    EXPECT_EQ(table.GetAt(0), "2180 : ETRF2000-PL / CS92");
    EXPECT_EQ(table.GetAt(1), "32633 : WGS 84 / UTM zone 33N");
    EXPECT_EQ(table.GetAt(2), "4326 : WGS 84");
    // Valid indexes run from 0 to 4. One past the end and a negative index both give an empty
    // name.
    EXPECT_EQ(table.GetAt(5), "");
    EXPECT_EQ(table.GetAt(-1), "");
    EXPECT_EQ(table.GetEPSGByName("Lost System"), 0);

    EXPECT_TRUE(table.IsXVertical(2180));   // ne
    EXPECT_TRUE(table.IsXVertical(4326));   // ne first, en later
    EXPECT_FALSE(table.IsXVertical(32633)); // en
    EXPECT_TRUE(table.IsXVertical(9999));   // sw
    EXPECT_FALSE(table.IsXVertical(4000));  // not listed
}

TEST(CoordSysTableLoad, LookupsTakeTheFirstAndActivationTheLastOfACode)
{
    TableDir files(kSmallEpsg, kSmallAxes);
    coordSysTable table;
    table.setApplicationDirectory(files.path());
    ASSERT_TRUE(table.LoadProj4());

    // 2180 stands at indexes 0 and 3. Lookups by code stop at the first, whose definition is
    // tmerc, while activation further down settles on the last, whose definition is longlat.
    EXPECT_EQ(table.GetNameByEPSG(2180), "2180 : ETRF2000-PL / CS92");
    EXPECT_TRUE(table.GetParamsByEPSG(2180).contains("+proj=tmerc"));
    EXPECT_EQ(table.GetParamsByEPSG(1), "");
    EXPECT_EQ(table.GetEPSGByName("4326 : WGS 84"), 4326);
    // Names are compared with case, unlike filter words; 0 means not found.
    EXPECT_EQ(table.GetEPSGByName("4326 : wgs 84"), 0);

    EXPECT_EQ(table.GetActiveEPSGCode(), 0);
    EXPECT_EQ(table.GetActiveName(), "CS undefined");
    EXPECT_EQ(table.GetActiveParams(), "");
    table.SetActiveByEPSG(2180);
    EXPECT_EQ(table.GetActiveIndex(), 3);  // the duplicate, listed last
    EXPECT_EQ(table.GetActiveName(), "2180 : Duplicate code");
    table.SetActiveByEPSG(123456);         // unknown: the active system stays
    EXPECT_EQ(table.GetActiveEPSGCode(), 2180);
}

TEST(CoordSysTableLoad, MissingOrUnreadableFilesNameThePath)
{
    QTemporaryDir empty;
    coordSysTable table;
    table.setApplicationDirectory(empty.path());
    QString error;
    // Both files are missing, but the error names the axis file, so that one is checked first.
    // Supplying it below moves the error on to the epsg file, and the same table can try to load
    // again after a failure.
    EXPECT_FALSE(table.LoadProj4(&error));
    EXPECT_EQ(error, "Unable to find projection information file:\n " + empty.path()
                         + "/epsg_axis_orientations\nCheck installation.");

    writeText(empty.filePath("epsg_axis_orientations"), "ne: 2180\n");
    EXPECT_FALSE(table.LoadProj4(&error));
    EXPECT_EQ(error, "Unable to find projection file:\n " + empty.path()
                         + "/epsg\nCheck installation.");

    // A directory in the file's place passes the check for existence and fails on opening. Unlike
    // removed permissions, this also works for root.
    ASSERT_TRUE(QDir(empty.path()).mkdir("epsg"));  // exists, but cannot be read as a file
    EXPECT_FALSE(table.LoadProj4(&error));
    EXPECT_EQ(error, "Unable to open projection file:\n " + empty.path()
                         + "/epsg\nCheck installation.");

    QTemporaryDir axisDir;
    ASSERT_TRUE(QDir(axisDir.path()).mkdir("epsg_axis_orientations"));
    coordSysTable other;
    other.setApplicationDirectory(axisDir.path());
    EXPECT_FALSE(other.LoadProj4(&error));
    EXPECT_EQ(error, "Unable to open projection information file:\n " + axisDir.path()
                         + "/epsg_axis_orientations\nCheck installation.");
}

TEST(CoordSysTableFilter, WordsInAnyOrderAndWholeWords)
{
    TableDir files(kSmallEpsg, kSmallAxes);
    coordSysTable table;
    table.setApplicationDirectory(files.path());
    ASSERT_TRUE(table.LoadProj4());

    // Case and word order do not count. Both words are complete in the name, so the result is the
    // same with whole words on.
    table.SetFilter("33n utm", false);
    EXPECT_THAT(visibleNames(table), ElementsAre("32633 : WGS 84 / UTM zone 33N"));
    table.SetFilter("33n utm", true);
    EXPECT_THAT(visibleNames(table), ElementsAre("32633 : WGS 84 / UTM zone 33N"));

    table.SetFilter("wg", false);  // only the start of a word
    // "WGS" occurs in the names of 32633 and 4326.
    EXPECT_EQ(visibleNames(table).size(), 2);
    table.SetFilter("wg", true);
    EXPECT_TRUE(visibleNames(table).isEmpty());
    EXPECT_EQ(table.GetNextVisible(), "");  // stays at the end

    table.SetFilter("84  wgs", false);  // the empty word between two spaces is in every name
    EXPECT_EQ(visibleNames(table).size(), 2);
    table.SetFilter("84  wgs", true);   // but no name has an empty word
    EXPECT_TRUE(visibleNames(table).isEmpty());

    // An empty filter is no filter: all entries show even with whole words on, although the empty
    // word in the filter above matched none.
    table.SetFilter("", true);
    EXPECT_EQ(visibleNames(table).size(), table.GetItemsNumber());
}

TEST(CoordSysTableGenerated, ListsEveryEpsgSystemWithItsAxisOrder)
{
    coordSysTable table;
    table.setApplicationDirectory(generatedTablesDir());
    QString error;
    ASSERT_TRUE(table.LoadProj4(&error)) << error.toStdString();
    // A lower bound and not an exact number, so the check still holds when the tables gain or lose
    // a few systems.
    EXPECT_GT(table.GetItemsNumber(), 5000);

    EXPECT_EQ(table.GetNameByEPSG(2180), "2180 : ETRF2000-PL / CS92");
    EXPECT_EQ(table.GetNameByEPSG(4326), "4326 : WGS 84");
    EXPECT_EQ(table.GetNameByEPSG(32633), "32633 : WGS 84 / UTM zone 33N");
    EXPECT_EQ(table.GetNameByEPSG(2177), "2177 : ETRF2000-PL / CS2000/18");
    EXPECT_TRUE(table.GetParamsByEPSG(2180).contains("+proj=tmerc"));
    EXPECT_TRUE(table.GetParamsByEPSG(2056).contains("+towgs84="));  // datum shift kept

    EXPECT_TRUE(table.IsXVertical(2180));
    EXPECT_TRUE(table.IsXVertical(2177));
    EXPECT_TRUE(table.IsXVertical(4326));
    // False is also the answer for a code the axis file does not list, so these two checks do not
    // tell "en" from a missing entry.
    EXPECT_FALSE(table.IsXVertical(32633));
    EXPECT_FALSE(table.IsXVertical(3857));
}
