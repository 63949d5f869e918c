// The start-up pass of the view options: the configuration's view values brought within
// the options' controls, and the class, elevation and intensity schemes it names read into
// the configuration and the display settings' tables, with the user told of missing ones.
#include "DisplayOptions/ViewOptionsStartup.h"

#include "support/RecordingNotifier.h"
#include "Settings/DisplayConfig.h"
#include "SettingsManager/DisplaySettings.h"

#include <QDir>
#include <QFile>
#include <QReadLocker>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The ASSERT returns from this helper alone, so after a failed open the calling test still runs
// on, with a recorded failure. The file is opened without text translation, which keeps a "\r\n"
// in the bytes as written. Closing happens when f leaves scope, so the content is on disk before
// the caller reads it.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// One row of the table: set spoils a default configuration, and holds tells whether normalise
// brought it to the expected state. The name becomes part of the test's name, so it must be unique
// and made of letters, digits or underscores.
struct NormalisationCase {
    const char* name;
    std::function<void(DisplayConfig&)> set;
    std::function<bool(const DisplayConfig&)> holds;
};

// Each row starts from the defaults and sets just the fields it is about. The doubles are compared
// exactly, so normalise has to yield the very value written here, such as 12.346 from 12.34567.
const NormalisationCase kCases[] = {
    {"MixBecomesRgb", [](DisplayConfig& c) { c.displayMode = "Mix"; c.eDisplayMode = dmMix; },
     [](const DisplayConfig& c) { return c.displayMode == "RGB" && c.eDisplayMode == dmRGB; }},
    {"ClassificationSelectsItsTab", [](DisplayConfig& c) { c.displayMode = "Classification"; c.activeSchemaTab = 0; },
     [](const DisplayConfig& c) { return c.eDisplayMode == dmClassification && c.activeSchemaTab == 2; }},
    {"RangeZeroBecomesTheSmallestSpan", [](DisplayConfig& c) { c.activeElevationRange = 0.0; c.activeIntensityRange = -4; },
     [](const DisplayConfig& c) { return c.activeElevationRange == 0.001 && c.activeIntensityRange == 0.001; }},
    {"StartIsRoundedToThreeDecimals", [](DisplayConfig& c) { c.activeElevationStart = 12.34567; },
     [](const DisplayConfig& c) { return c.activeElevationStart == 12.346; }},
    {"UnknownSchemesBecomeTheFirst",
     [](DisplayConfig& c) {
         // Neither name is a known scheme, though "Rainbow 0-100" begins with one, so a prefix
         // must not count as a match.
         c.activeElevationSchema = elevationColorSchema("Rainbow 0-100", 0, 1);
         c.activeIntensitySchema = intensityColorSchema("Sepia", 0, 1);
     },
     [](const DisplayConfig& c) {
         return c.activeElevationSchema.getName() == "Land/Topo" && c.activeIntensitySchema.getName() == "Grayscale"
             && c.activeElevationSchemaID == 0;
     }},
    {"KnownSchemeKeepsItsIndex", [](DisplayConfig& c) { c.activeElevationSchema = elevationColorSchema("Rainbow", 0, 1); },
     [](const DisplayConfig& c) { return c.activeElevationSchemaID == 2; }},
    {"SizesAndModesWithinTheControls",
     [](DisplayConfig& c) {
         // Every value here lies outside what its control accepts.
         c.footprintMode = FootPrintDisplayMode(5);
         c.markerPixels = 900;
         c.markerMeters = 0.0;
         c.pointSizeMode = CloudPointSizeMode(7);
         c.applyPtSizeToCrossProfile = 2;
         c.suwakValue = 140;
     },
     [](const DisplayConfig& c) {
         // Sizes go to the nearest limit: 900 to 250, 0.0 to 0.01 and 140 to 99. The unknown modes
         // don't: footprint mode 5 becomes -1 and point size mode 7 becomes the fixed size.
         return c.footprintMode == FootPrintDisplayMode(-1) && c.markerPixels == 250 && c.markerMeters == 0.01
             && c.pointSizeMode == cpFixedSize && c.applyPtSizeToCrossProfile == 1 && c.suwakValue == 99;
     }},
};

class Normalisation : public ::testing::TestWithParam<NormalisationCase> {};

} // namespace

// Defaults are set before the row's change, so a failure points to the fields that the row
// touched.
TEST_P(Normalisation, ComesBackAsTheControlsHoldIt)
{
    DisplayConfig c;
    c.setDefaultValues();
    GetParam().set(c);
    ViewOptionsStartup::normalise(c);
    EXPECT_TRUE(GetParam().holds(c));
}

// The generator replaces the numeric suffix with the row's name, so a failing case can be told
// from the test output.
INSTANTIATE_TEST_SUITE_P(All, Normalisation, ::testing::ValuesIn(kCases),
                         [](const auto& i) { return std::string(i.param.name); });

// A scheme's display name is lower-cased and its slash turned into an underscore, and the
// directory may come with or without a trailing slash. A class scheme is already a file name: a
// relative one is joined to the directory, with a leading "./" dropped, and an absolute one is
// used unchanged.
TEST(ViewOptionsStartup, SchemeFilesFollowOneRuleForBothKinds)
{
    EXPECT_EQ(ViewOptionsStartup::schemeFile("/c/", "Land/Topo"), "/c/land_topo.cls");
    EXPECT_EQ(ViewOptionsStartup::schemeFile("/c", "Rainbow"), "/c/rainbow.cls");
    EXPECT_EQ(ViewOptionsStartup::classSchemeFile("/c/", "classcolors.cls"), "/c/classcolors.cls");
    EXPECT_EQ(ViewOptionsStartup::classSchemeFile("/c/", "./mine.cls"), "/c/mine.cls");
    EXPECT_EQ(ViewOptionsStartup::classSchemeFile("/c/", "/data/mine.cls"), "/data/mine.cls");
}

TEST(ViewOptionsStartup, ReadsTheNamedSchemesIntoConfigurationAndDisplaySettings)
{
    QTemporaryDir dir;
    const QString conf = dir.path() + "/";
    // A class scheme may skip numbers and mark a class hidden: the number is its index
    // field, and a class is always shown.
    writeFile(conf + "classcolors.cls", "Ground 2 166 112 60 X 0\r\nWater 9 30 144 255 V 0\n");
    // The file names must be those that schemeFile derives from the scheme names set below:
    // "Mountain/Sea" gives mountain_sea.cls.
    writeFile(conf + "mountain_sea.cls", "Sea 0 0 0 128 V 0\nSummit 1 250 250 250 V 1\n");
    writeFile(conf + "rainbow.cls", "Low 0 0 0 255 V 0\nHigh 1 255 0 0 V 1\n");
    DisplayConfig c;
    c.setDefaultValues();
    c.colorSchemeFile = "classcolors.cls";
    c.activeElevationSchema = elevationColorSchema("Mountain/Sea", 0, 10);
    c.activeIntensitySchema = intensityColorSchema("Rainbow", 0, 10);
    Settings::DisplaySettings settings(0, 100);
    RecordingNotifier notifier;

    ViewOptionsStartup::run(c, settings, conf, notifier);

    EXPECT_TRUE(notifier.messages.isEmpty()) << notifier.messageTexts().join("\n").toStdString();
    ASSERT_EQ(c.classColors.size(), 2);
    // The second entry carries class 9, from its index field, and not its position 1.
    EXPECT_EQ(c.classColors.data()[1].getClass(), 9);
    EXPECT_EQ(c.classColors.getClassIdFromName("Ground"), 2);
    EXPECT_EQ(int(c.classColors.data()[0].getColor().getR()), 166);
    // The lock is taken after run has returned and held to the end of the test, covering every
    // read of the shared tables below.
    QReadLocker read(&settings.tablesLock());
    EXPECT_EQ(settings.getClassColorEntries().size(), 2);
    ASSERT_EQ(settings.getHistoEntries().size(), 2);
    EXPECT_EQ(settings.getHistoEntries().data()[1].getName(), "Summit");
    EXPECT_EQ(settings.getHistoEntries().data()[1].getValue(), 0.0) << "the value field is not read";
    ASSERT_EQ(settings.getIntensitEntries().size(), 2);
    EXPECT_EQ(c.intenColors.data()[0].getName(), "Low");
}

// A missing file doesn't end the pass: the three loads each report their own failure, in the order
// class, elevation, intensity.
TEST(ViewOptionsStartup, MissingSchemesAreToldAndAnUnopenableElevationSchemeKeepsItsEntries)
{
    QTemporaryDir dir;
    DisplayConfig c;
    c.setDefaultValues();
    // An absolute path, so the class message must name this file as it stands.
    c.colorSchemeFile = dir.filePath("none.cls");
    Settings::DisplaySettings settings(0, 100);
    {
        // An entry placed beforehand shows whether the failed elevation load leaves the table
        // alone or empties it.
        colorEntries earlier;
        earlier.Add(colorEntry("kept", rgb8(1, 2, 3), true));
        settings.getHistoEntries() = earlier;
    }
    RecordingNotifier notifier;

    ViewOptionsStartup::run(c, settings, dir.path(), notifier);

    const QStringList boxes = notifier.messageTexts();
    // Asserted and not just expected, because the lines below index the list.
    ASSERT_EQ(boxes.size(), 3) << boxes.join("\n").toStdString();
    EXPECT_EQ(boxes[0], "Error...|Unable to load Class colors from " + dir.filePath("none.cls"));
    // The scheme names come from the defaults, which lead to rainbow.cls for elevation and
    // grayscale.cls for intensity.
    EXPECT_EQ(boxes[1], "Configuration error|Unable to open file:\n" + QDir(dir.path()).filePath("rainbow.cls"));
    EXPECT_EQ(boxes[2], "Error...|Unable to load intensity colors from " + QDir(dir.path()).filePath("grayscale.cls"));
    EXPECT_EQ(settings.getHistoEntries().size(), 1);
    EXPECT_EQ(settings.getClassColorEntries().size(), 0);
}
