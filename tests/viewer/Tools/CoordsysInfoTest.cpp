/*
 * Exercises CoordsysInfo without checking any projected coordinate: rounding of the origin, reset,
 * table loading, activation and the handling of failed conversions. Most tests write small tables
 * to a temporary directory, load them with Initialize, pick a system with SetActive and only then
 * convert. A recording shell and notifier keep the window calls and message boxes as lists, so
 * their order and number are checked along with their content. Log lines are collected the same
 * way; taken() empties the list, so each check covers only what was logged since the previous one.
 */
#include "Tools/CoordsysInfo.h"

#include "CoordsysTestSupport.h"
#include "support/RecordingCoordsysShell.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>

using namespace coordstest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::ThrowsMessage;

namespace {

// Each entry is a "#" line with the name, then the code in angle brackets, the PROJ parameters and
// a closing "<>". Code 7777 names a projection PROJ does not have: it loads and counts as an entry
// like the others, and fails only when a projection is prepared from it.
const QByteArray kEpsg =
    "# ETRF2000-PL / CS92\n"
    "<2180> +proj=tmerc +lat_0=0 +lon_0=19 +k=0.9993 +x_0=500000 +y_0=-5300000 +ellps=GRS80 "
    "+units=m +no_defs <>\n"
    "# WGS 84\n"
    "<4326> +proj=longlat +datum=WGS84 +no_defs <>\n"
    "# Broken System\n"
    "<7777> +proj=nosuchprojection +ellps=GRS80 <>\n";
// Codes listed after "ne:" are the ones for which IsXVertical answers true; 7777 is left out.
const QByteArray kAxes = "ne: 2180 4326\n";

// The point handed to SetOrigin, followed by the origin expected back on each axis.
struct OriginCase {
    const char* name;
    double x, y, z;
    double ox, oy, oz;
};

class CoordsysInfoOrigin : public ::testing::TestWithParam<OriginCase> {};

// Each axis is floored on its own to a multiple of 1000. Exact comparison works because whole
// thousands of this size have an exact double representation. The origin counts as set even when
// it comes out as 0, 0, 0, so isGOSet cannot be replaced by a test for zero.
TEST_P(CoordsysInfoOrigin, FlooredToWholeThousandsTowardsMinusInfinity)
{
    const OriginCase& c = GetParam();
    CoordsysInfo info;
    EXPECT_FALSE(info.isGOSet());
    info.SetOrigin(double3(c.x, c.y, c.z));
    EXPECT_TRUE(info.isGOSet());
    EXPECT_EQ(info.GetOriginX(), c.ox);
    EXPECT_EQ(info.GetOriginY(), c.oy);
    EXPECT_EQ(info.GetOriginZ(), c.oz);
    EXPECT_EQ(info.GetOrigin(), CVector3d(c.ox, c.oy, c.oz));

    // The overload taking three numbers must round exactly as the one taking a double3.
    CoordsysInfo byValues;
    byValues.SetOrigin(c.x, c.y, c.z);
    EXPECT_EQ(byValues.GetOrigin(), info.GetOrigin());
}

// The negative values tell flooring from truncation: -0.5 / 1000 floors to -1 and gives -1000,
// where truncation would give 0. Likewise -1000.001 gives -2000, while exactly -1000 stays.
INSTANTIATE_TEST_SUITE_P(
    All, CoordsysInfoOrigin,
    ::testing::Values(
        OriginCase{"Projected", 7404945.24, 5509143.14, 212.3, 7404000, 5509000, 0},
        OriginCase{"HalfBelowZeroAndExactThousand", -0.5, 999.99, 1000, -1000, 0, 1000},
        OriginCase{"NegativeThousandsStay", -1000, -2000, -3000, -1000, -2000, -3000},
        OriginCase{"NegativeJustBelowAThousand", -1000.001, -5509143.14, -999.999, -2000,
                   -5510000, -1000},
        OriginCase{"Zero", 0, 0, 0, 0, 0, 0}),
    [](const auto& i) { return std::string(i.param.name); });

// ElementsAre fixes the sequence too: clipping boxes go first, then documents 1 to 4 are reset,
// and clearDocument comes last.
TEST(CoordsysInfoReset, ClearsOriginThenClippingBoxesAndDocumentsInOrder)
{
    CoordsysInfo info;
    RecordingCoordsysShell shell;
    info.setShell(&shell);
    info.SetOrigin(7404945.24, 5509143.14, 212.3);
    info.Reset();
    EXPECT_FALSE(info.isGOSet());
    EXPECT_EQ(info.GetOrigin(), CVector3d(0, 0, 0));
    EXPECT_THAT(shell.calls,
                ElementsAre("removeAllClippingBox", "resetDocument(1)", "resetDocument(2)",
                            "resetDocument(3)", "resetDocument(4)", "clearDocument"));

    shell.calls.clear();
    shell.renderer = false;  // no renderer yet: only the origin is cleared
    info.SetOrigin(1, 2, 3);
    info.Reset();
    EXPECT_FALSE(info.isGOSet());
    EXPECT_THAT(shell.calls, IsEmpty());

    CoordsysInfo withoutShell;  // the converter's instances have none
    withoutShell.SetOrigin(1, 2, 3);
    withoutShell.Reset();
    EXPECT_FALSE(withoutShell.isGOSet());
}

// A failed load is not remembered: the second call looks again and shows the same box again. Once
// both files exist the same object loads them, and a further call succeeds without adding entries,
// so the count stays at 3, the unusable 7777 included.
TEST(CoordsysInfoInitialize, MissingTablesAreReportedOnEveryAttemptUntilLoaded)
{
    QTemporaryDir dir;
    CoordsysInfo info;
    RecordingNotifier notifier;
    info.setNotifier(&notifier);
    info.setApplicationDirectory(dir.path());
    EXPECT_FALSE(info.Initialize());
    EXPECT_FALSE(info.Initialize());
    const QString box = "info[Initialize error]: Unable to find projection information file:\n "
                        + dir.path() + "/epsg_axis_orientations\nCheck installation.";
    EXPECT_THAT(infoBoxes(notifier), ElementsAre(box, box));
    EXPECT_EQ(info.csTable.GetItemsNumber(), 0);

    writeText(dir.filePath("epsg_axis_orientations"), kAxes);
    writeText(dir.filePath("epsg"), kEpsg);
    notifier.clear();
    EXPECT_TRUE(info.Initialize());
    EXPECT_TRUE(info.Initialize());  // loaded once
    EXPECT_THAT(infoBoxes(notifier), IsEmpty());
    EXPECT_EQ(info.csTable.GetItemsNumber(), 3);
}

// The empty directory forces Initialize to report something. With no notifier set it throws, and
// the text names the setter that has to be called first.
TEST(CoordsysInfoInitialize, AMessageWithoutANotifierIsAnErrorThatNamesTheSlot)
{
    QTemporaryDir dir;
    CoordsysInfo info;
    info.setApplicationDirectory(dir.path());
    EXPECT_THAT([&] { info.Initialize(); },
                ThrowsMessage<std::logic_error>(HasSubstr("CoordsysInfo::setNotifier")));
}

// No directory is set here, so the tables come from beside the test program. The count is a lower
// bound because the generated table's size depends on the PROJ database it was built from.
TEST(CoordsysInfoInitialize, ReadsTheProgramsDirectoryByDefault)
{
    CoordsysInfo info;
    ASSERT_TRUE(info.Initialize());
    EXPECT_GT(info.csTable.GetItemsNumber(), 5000);
    EXPECT_EQ(info.GetDescription(2180), "2180 : ETRF2000-PL / CS92");
}

// Members are destroyed in reverse order, so the shell, notifier and table files outlive info,
// which is given pointers to the first two. The log capture is already running when SetUp starts.
class CoordsysInfoActivation : public ::testing::Test {
protected:
    void SetUp() override
    {
        info.setShell(&shell);
        info.setNotifier(&notifier);
        info.setApplicationDirectory(files.path());
        ASSERT_TRUE(info.Initialize());
    }
    TableDir files{kEpsg, kAxes};
    RecordingCoordsysShell shell;
    RecordingNotifier notifier;
    CoordsysInfo info;
    LogCapture log;
};

// Descriptions have the form "code : name", and GetEPSGCode takes the code back out of one even
// when that system is not active. Without a main window activation still succeeds; only the title
// call is left out.
TEST_F(CoordsysInfoActivation, KnownCodeIsPreparedAndRetitlesTheWindow)
{
    EXPECT_FALSE(info.isCSActive());
    EXPECT_EQ(info.GetActiveDescription(), "CS undefined");
    ASSERT_TRUE(info.SetActive(2180));
    EXPECT_TRUE(info.isCSActive());
    EXPECT_TRUE(info.IsActiveEPSGSet());
    EXPECT_EQ(info.GetActiveEPSGCode(), 2180);
    EXPECT_EQ(info.GetActiveDescription(), "2180 : ETRF2000-PL / CS92");
    EXPECT_EQ(info.GetEPSGCode("4326 : WGS 84"), 4326);
    EXPECT_TRUE(info.IsXVertical(2180));
    EXPECT_FALSE(info.IsXVertical(1234));
    EXPECT_THAT(shell.calls, ElementsAre("setTitle()"));

    shell.calls.clear();
    shell.mainWindow = false;  // start-up before the window exists
    ASSERT_TRUE(info.SetActive(4326));
    EXPECT_THAT(shell.calls, IsEmpty());
}

// True here means that a usable system is active, not that the requested code was accepted: 2180
// stays, and the title is set again.
TEST_F(CoordsysInfoActivation, UnknownCodeKeepsTheActiveSystem)
{
    ASSERT_TRUE(info.SetActive(2180));
    shell.calls.clear();
    EXPECT_TRUE(info.SetActive(123456));
    EXPECT_EQ(info.GetActiveEPSGCode(), 2180);
    EXPECT_TRUE(info.IsActiveEPSGSet());
    EXPECT_THAT(shell.calls, ElementsAre("setTitle()"));
}

TEST_F(CoordsysInfoActivation, UnknownCodeWithNothingActiveIsReported)
{
    EXPECT_FALSE(info.SetActive(123456));
    EXPECT_FALSE(info.isCSActive());
    EXPECT_FALSE(info.IsActiveEPSGSet());
    EXPECT_THAT(shell.calls, IsEmpty());
    const QStringList boxes = infoBoxes(notifier);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(
        "info[Error...]: Unable to initialize projection library for projection EPSG 123456. "
        "Error code: "))
        << boxes[0].toStdString();
    // The box has to carry a real error code, even though the code was missing from the table and
    // PROJ had no definition to refuse.
    EXPECT_FALSE(boxes[0].endsWith("Error code: 0"));
}

// Unlike an unknown code, 7777 is in the table, so it replaces 2180 before PROJ refuses it. That
// leaves the two queries disagreeing: isCSActive follows the code, while IsActiveEPSGSet needs a
// prepared projection. Conversions then fail as if nothing were active.
TEST_F(CoordsysInfoActivation, RejectedDefinitionLeavesTheCodeButNoProjection)
{
    ASSERT_TRUE(info.SetActive(2180));
    shell.calls.clear();
    EXPECT_FALSE(info.SetActive(7777));
    EXPECT_THAT(shell.calls, IsEmpty());
    ASSERT_EQ(notifier.messages.size(), 1);
    EXPECT_EQ(notifier.messages[0].kind, MessageKind::Information);
    EXPECT_TRUE(infoBoxes(notifier)[0].contains("projection EPSG 7777. Error code: "));
    EXPECT_EQ(info.GetActiveEPSGCode(), 7777);
    EXPECT_TRUE(info.isCSActive());
    EXPECT_FALSE(info.IsActiveEPSGSet());

    double x = -1, y = -1;
    // Drops whatever the activations logged, so that the check below sees only the two
    // conversions.
    log.taken();
    EXPECT_FALSE(info.coordsFromExternal(21.0, 52.0, 4326, &x, &y));
    EXPECT_FALSE(info.coordsToExternal(21.0, 52.0, 4326, &x, &y));
    EXPECT_EQ(x, -1);
    EXPECT_THAT(log.taken(), ElementsAre("debug: No coordinate system is active",
                                         "debug: No coordinate system is active to convert from"));
}

TEST_F(CoordsysInfoActivation, ConversionFailuresAreLoggedAndLeaveOutputsUntouched)
{
    // The negative starting values are compared once, at the end, and so cover every failing call
    // in between.
    double x = -1, y = -2;
    double in[3] = {1, 2, 3}, out[3] = {-1, -2, -3};

    // Nothing active yet.
    EXPECT_FALSE(info.coordsFromExternal(1, 2, 4326, &x, &y));
    EXPECT_FALSE(info.coordsToExternal(1, 2, 4326, &x, &y));
    EXPECT_FALSE(info.coordsFromExternalTable(in, 1, 4326, true, out));
    EXPECT_FALSE(info.coordsToExternalTable(in, 1, 4326, true, out));
    // Preparing 4326 works with no active system; the conversion is what fails. This overload logs
    // a warning, where those taking a code log at debug level.
    EXPECT_FALSE(info.coordsFromExternal(1, 2, info.getProjPJ(4326), &x, &y));
    EXPECT_THAT(log.taken(), ElementsAre("debug: No coordinate system is active",
                                         "debug: No coordinate system is active to convert from",
                                         "debug: No coordinate system is active to convert from",
                                         "debug: No coordinate system is active to convert from",
                                         "warning: No coordinate system is active"));

    // One message serves every bad argument: a null output, a null input, a negative count and an
    // empty projPJ.
    ASSERT_TRUE(info.SetActive(2180));
    EXPECT_FALSE(info.coordsFromExternal(1, 2, 4326, nullptr, &y));
    EXPECT_FALSE(info.coordsToExternal(1, 2, 4326, &x, nullptr));
    EXPECT_FALSE(info.coordsToExternalTable(in, 1, 4326, true, nullptr));
    EXPECT_FALSE(info.coordsToExternalTable(nullptr, 1, 4326, true, out));
    EXPECT_FALSE(info.coordsToExternalTable(in, -1, 4326, true, out));
    EXPECT_FALSE(info.coordsFromExternal(1, 2, projPJ(), &x, &y));
    EXPECT_THAT(log.taken(),
                ElementsAre("debug: Wrong parameters: an output is missing", "debug: Wrong parameters: an output is missing",
                            "debug: Wrong parameters: an output is missing", "debug: Wrong parameters: an output is missing",
                            "debug: Wrong parameters: an output is missing", "warning: Wrong parameters: an output is missing"));

    // A code absent from the table and a code whose definition PROJ refuses (7777) give different
    // messages.
    EXPECT_FALSE(info.coordsFromExternal(1, 2, 31999999, &x, &y));
    EXPECT_FALSE(info.coordsToExternalTable(in, 1, 31999999, false, out));
    EXPECT_EQ(info.getProjPJ(31999999), nullptr);
    EXPECT_FALSE(info.coordsToExternal(1, 2, 7777, &x, &y));
    EXPECT_THAT(log.taken(), ElementsAre("debug: Unknown EPSG code: the coordinate-system table has no parameters for it",
                                         "debug: Unknown EPSG code: the coordinate-system table has no parameters for it",
                                         "debug: Unknown EPSG code: the coordinate-system table has no parameters for it",
                                         "debug: PROJ refused the definition of the coordinate system"));

    // A latitude beyond the pole: PROJ's own text for the failure.
    EXPECT_FALSE(info.coordsFromExternal(19.0, 95.0, 4326, &x, &y));
    const QStringList failure = log.taken();
    // PROJ's wording may vary between releases, so only the level and some text are required:
    // "debug: " is 7 characters, and a size above 8 means at least two more.
    ASSERT_EQ(failure.size(), 1);
    EXPECT_TRUE(failure[0].startsWith("debug: ")) << failure[0].toStdString();
    EXPECT_GT(failure[0].size(), 8);

    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, -2);
    EXPECT_THAT(out, ElementsAre(-1, -2, -3));
}

// When source and target are the same system the numbers are copied as they are, so 1e300 comes
// through exactly.
TEST_F(CoordsysInfoActivation, SameSystemCopiesWithoutProj)
{
    ASSERT_TRUE(info.SetActive(2180));
    double x = 0, y = 0;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Values PROJ would reject pass unchanged: no transformation is made.
    ASSERT_TRUE(info.coordsFromExternal(1e300, -7.5, 2180, &x, &y));
    EXPECT_EQ(x, 1e300);
    EXPECT_EQ(y, -7.5);
    ASSERT_TRUE(info.coordsToExternal(-3.25, 4.5, 2180, &x, &y));
    EXPECT_EQ(x, -3.25);
    EXPECT_EQ(y, 4.5);

    const double in[6] = {1, 2, 3, 4, 5, 6};
    // NaN equals nothing, so the comparison below passes only if x and y were really written; -1
    // and -2 show that z was left alone.
    double out[6] = {nan, nan, -1, nan, nan, -2};
    ASSERT_TRUE(info.coordsToExternalTable(in, 2, 2180, false, out));
    EXPECT_THAT(out, ElementsAre(1, 2, -1, 4, 5, -2));  // z untouched without convertZ
    ASSERT_TRUE(info.coordsFromExternalTable(in, 2, 2180, true, out));
    EXPECT_THAT(out, ElementsAre(1, 2, 3, 4, 5, 6));
    // Zero points is a success, not a wrong parameter, and logs nothing.
    ASSERT_TRUE(info.coordsFromExternalTable(in, 0, 2180, true, out));
    EXPECT_THAT(log.taken(), IsEmpty());
}

} // namespace
