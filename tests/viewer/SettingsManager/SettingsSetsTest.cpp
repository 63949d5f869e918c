/*
 * Drives cInitSettingsManager against a sets file in a temporary directory and judges a request by
 * three traces: the bytes or keys left in the file, the signals published, and the messages
 * recorded by the notifier. The manager picks up its sets while it is being constructed, so a test
 * puts the file in place first and calls makeManager afterwards. Spies are attached after
 * construction, and often after preparatory saves, so that their counts cover just the calls under
 * test. The later tests cover files that are missing, unusable, too big for the disk, or replaced
 * by a pipe, where the file must stay as it was.
 */
#include "SettingsManager/InitSettingsManager.h"

#include "support/FileSizeLimit.h"
#include "support/HostileFiles.h"
#include "support/PipeAfterRead.h"
#include "support/RecordingNotifier.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// A sets file with predefined sets of the global, intensity and trajectory kinds.
const char* kShippedIni = R"([PredefinedSettingsList]
GlobalSettings=Default, Fine
IntensitySettings=Grey
TrajectoriesSettings=Thin

[PredefinedSettingsList-GlobalSettings-Default]
CloudPointSize=2
FixedRadioState=true
AutoRadioState=false
CloudPointBrightness=10
CloudDetail=55.5

[PredefinedSettingsList-GlobalSettings-Fine]
CloudPointSize=1
AutoRadioState=true

[PredefinedSettingsList-IntensitySettings-Grey]
StartValue=0
RangeValue=255
MaxColor=123

[PredefinedSettingsList-TrajectoriesSettings-Thin]
WeightValue=1
ButtonColor="0,0,255"
)";

// GoogleTest builds a new fixture object for a test, so no sets file or recorded message carries
// over from one to the next. Managers are locals of the test bodies and are therefore destroyed
// before the notifier and the directory they were given.
class SettingsSetsTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running. The palette directory is only named,
    // not created, because the palette test needs to see what happens while it is absent. Its
    // trailing slash matters: file names are appended to it directly.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        iniPath = dir.filePath("VexalViewer.ini");
        paletteDir = dir.path() + "/config/";
    }

    // Truncating makes the text the whole content of the file. The QFile closes when the helper
    // returns, so a manager built afterwards reads complete text. The assertion leaves only this
    // helper, not the calling test.
    void writeIni(const QByteArray& text)
    {
        QFile f(iniPath);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    // Gives an empty array both for an empty file and for one that cannot be opened, so it proves
    // that a file is still there only when compared with text that is not empty.
    QByteArray iniBytes() const
    {
        QFile f(iniPath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Uses the fixture's paths as they are at the moment of the call. A test that rewrites the
    // file has to build another manager to have it loaded again.
    std::unique_ptr<cInitSettingsManager> makeManager()
    {
        return std::make_unique<cInitSettingsManager>(iniPath, paletteDir, warnings);
    }

    // The slash in a key parts group from key:
    // "UserSettingsList-GlobalSettings-Mine/CloudPointSize" is CloudPointSize in the section
    // [UserSettingsList-GlobalSettings-Mine]. A key that is absent gives an invalid QVariant,
    // which the deletion tests rely on.
    QVariant stored(const QString& key) const { return QSettings(iniPath, QSettings::IniFormat).value(key); }

    // Both separators are expected even when there are no user sets: {"Default", "Fine"} and {}
    // give Default, Fine, two separators in a row, then the two commands.
    static QStringList comboList(const QStringList& predefined, const QStringList& user)
    {
        return predefined + QStringList{"VexalSeparator"} + user
               + QStringList{"VexalSeparator", "Save current settings", "Delete current settings"};
    }

    QTemporaryDir dir;
    QString iniPath;
    QString paletteDir;
    RecordingNotifier warnings;
};

} // namespace

// A request for one kind publishes one list and one current name. Nothing has been selected yet,
// so the current name is the first predefined one, Default.
TEST_F(SettingsSetsTest, ListsPredefinedNamesBetweenSeparatorsAndTheCommands)
{
    writeIni(kShippedIni);
    auto m = makeManager();
    QSignalSpy lists(m.get(), &cInitSettingsManager::publishComboBoxSettingsList);
    QSignalSpy names(m.get(), &cInitSettingsManager::publishCurrentSetName);

    m->getSettingsComboRequest(QStringLiteral("GlobalSettings"));

    ASSERT_EQ(lists.size(), 1);
    EXPECT_EQ(lists[0][0].toString(), "GlobalSettings");
    EXPECT_EQ(lists[0][1].toStringList(), comboList({"Default", "Fine"}, {}));
    ASSERT_EQ(names.size(), 1);
    EXPECT_EQ(names[0][1].toString(), "Default");
    EXPECT_TRUE(warnings.messages.isEmpty());
}

// The file names sets for just three kinds, yet a request without an argument publishes eight
// lists: a kind without sets still has to offer its commands.
TEST_F(SettingsSetsTest, ComboRequestListsEveryKindInTheDocksOrder)
{
    writeIni(kShippedIni);
    auto m = makeManager();
    QSignalSpy lists(m.get(), &cInitSettingsManager::publishComboBoxSettingsList);
    m->getSettingsComboRequest();
    QStringList kinds;
    for (const auto& call : lists)
        kinds << call[0].toString();
    EXPECT_EQ(kinds, QStringList({"GeneralSettings", "GlobalSettings", "ElevationSettings",
                                  "ClassesSettings", "IntensitySettings", "MixSettings",
                                  "PPlacemarksSettings", "TrajectoriesSettings"}));

    // A spy keeps adding calls, so the eight from above are dropped before checking that an
    // unknown kind publishes no list.
    lists.clear();
    m->getSettingsComboRequest(QStringLiteral("NoSuchKind"));
    EXPECT_TRUE(lists.isEmpty());
}

// Follows one save through its three effects: the values in a section of their own, the name in
// the user list, and the signals with the new list and the stored values.
TEST_F(SettingsSetsTest, SavingAUserSetWritesItsKeysListsItAndPublishesWhatWasStored)
{
    writeIni(kShippedIni);
    auto m = makeManager();
    QSignalSpy lists(m.get(), &cInitSettingsManager::publishComboBoxSettingsList);
    QSignalSpy values(m.get(), &cInitSettingsManager::publishGlobalCurrentSettings);

    // After the name come point size, fixed state, auto state, brightness and detail. The two
    // states differ so that swapping them would show.
    m->getGlobalSettingsSet("Mine", 4, true, false, 20, 33.5);

    QSettings ini(iniPath, QSettings::IniFormat);
    ini.beginGroup("UserSettingsList-GlobalSettings-Mine");
    // The count catches stray keys that the checks by name below would miss.
    EXPECT_EQ(ini.childKeys().size(), 5);
    EXPECT_EQ(ini.value("CloudPointSize").toInt(), 4);
    EXPECT_EQ(ini.value("FixedRadioState").toString(), "true");
    EXPECT_EQ(ini.value("AutoRadioState").toString(), "false");
    EXPECT_EQ(ini.value("CloudPointBrightness").toInt(), 20);
    EXPECT_EQ(ini.value("CloudDetail").toDouble(), 33.5);
    // Without leaving the group, the next key would be looked up inside the set's own section and
    // find nothing.
    ini.endGroup();
    EXPECT_EQ(ini.value("UserSettingsList/GlobalSettings").toStringList(), QStringList{"Mine"});

    ASSERT_EQ(lists.size(), 1);
    EXPECT_EQ(lists[0][1].toStringList(), comboList({"Default", "Fine"}, {"Mine"}));
    ASSERT_EQ(values.size(), 1);
    EXPECT_EQ(values[0][0].toString(), "Mine");
    EXPECT_EQ(values[0][1].toInt(), 4);
    // In the published signal the name is at index 0 and the values follow: size at 1, brightness
    // at 4 and detail at 5.
    EXPECT_EQ(values[0][5].toDouble(), 33.5);
    EXPECT_EQ(m->globalSet().currentSet(), "Mine");
}

// The user list goes from Mine to Mine, Other and then to Other, Mine. A repeated name is taken
// out and added again at the end, so it is listed once and its section holds the latest values, 9
// and 80.
TEST_F(SettingsSetsTest, SavingAnExistingNameReplacesItAndMovesItToTheEnd)
{
    writeIni(kShippedIni);
    auto m = makeManager();
    m->getGlobalSettingsSet("Mine", 4, true, false, 20, 33.5);
    m->getGlobalSettingsSet("Other", 1, false, true, 0, 10.0);
    m->getGlobalSettingsSet("Mine", 9, false, true, 1, 80.0);

    EXPECT_EQ(stored("UserSettingsList/GlobalSettings").toStringList(),
              QStringList({"Other", "Mine"}));
    EXPECT_EQ(stored("UserSettingsList-GlobalSettings-Mine/CloudPointSize").toInt(), 9);
    EXPECT_EQ(stored("UserSettingsList-GlobalSettings-Mine/CloudDetail").toDouble(), 80.0);
}

// Predefined sets cannot be overwritten. The file is compared byte for byte, and neither a list
// nor values are published.
TEST_F(SettingsSetsTest, SavingUnderAPredefinedNameWritesAndPublishesNothing)
{
    writeIni(kShippedIni);
    auto m = makeManager();
    const QByteArray before = iniBytes();
    QSignalSpy lists(m.get(), &cInitSettingsManager::publishComboBoxSettingsList);
    QSignalSpy values(m.get(), &cInitSettingsManager::publishGlobalCurrentSettings);

    m->getGlobalSettingsSet("Fine", 7, true, false, 3, 1.0);

    EXPECT_EQ(iniBytes(), before);
    EXPECT_TRUE(lists.isEmpty());
    EXPECT_TRUE(values.isEmpty());
    // The refused save still leaves Fine as the current set, unlike a name refused for its slash,
    // which leaves the previous set current.
    EXPECT_EQ(m->globalSet().currentSet(), "Fine");
}

// Deletion acts on the current set, and the save has just made Mine current. The spies come after
// that save so that its own signals are not counted.
TEST_F(SettingsSetsTest, DeletingTheCurrentUserSetFallsBackToTheFirstPredefinedSet)
{
    writeIni(kShippedIni);
    auto m = makeManager();
    m->getGlobalSettingsSet("Mine", 4, true, false, 20, 33.5);
    QSignalSpy lists(m.get(), &cInitSettingsManager::publishComboBoxSettingsList);
    QSignalSpy values(m.get(), &cInitSettingsManager::publishGlobalCurrentSettings);

    m->getDeleteRequest("GlobalSettings");

    QSettings ini(iniPath, QSettings::IniFormat);
    // The values and the listed name are kept in different places, so both have to go. A removed
    // key and an empty list look the same to the second check.
    EXPECT_FALSE(ini.childGroups().contains("UserSettingsList-GlobalSettings-Mine"));
    EXPECT_TRUE(ini.value("UserSettingsList/GlobalSettings").toStringList().isEmpty());
    EXPECT_EQ(m->globalSet().currentSet(), "Default");
    ASSERT_EQ(lists.size(), 1);
    EXPECT_EQ(lists[0][1].toStringList(), comboList({"Default", "Fine"}, {}));
    // Falling back also loads the set: the values published are those of Default in the file, 2,
    // 10 and 55.5, not the ones of the deleted set.
    ASSERT_EQ(values.size(), 1);
    EXPECT_EQ(values[0][0].toString(), "Default");
    EXPECT_EQ(values[0][1].toInt(), 2);
    EXPECT_EQ(values[0][4].toInt(), 10);
    EXPECT_EQ(values[0][5].toDouble(), 55.5);
}

// Fine is chosen first because it is not the first predefined set. If deletion fell back to the
// first one, Default would be published instead and the test would fail.
TEST_F(SettingsSetsTest, DeletingAPredefinedSetReloadsItAndKeepsTheFile)
{
    writeIni(kShippedIni);
    auto m = makeManager();
    m->getSettingsComboUpdate("GlobalSettings", "Fine");
    const QByteArray before = iniBytes();
    QSignalSpy lists(m.get(), &cInitSettingsManager::publishComboBoxSettingsList);
    QSignalSpy values(m.get(), &cInitSettingsManager::publishGlobalCurrentSettings);

    m->getDeleteRequest("GlobalSettings");

    EXPECT_EQ(iniBytes(), before);
    // The list is published again although nothing was removed from it.
    EXPECT_EQ(lists.size(), 1);
    ASSERT_EQ(values.size(), 1);
    EXPECT_EQ(values[0][0].toString(), "Fine");
    EXPECT_EQ(values[0][5].toDouble(), 70.0) << "a set without CloudDetail reads 70";
}

// The file holds no general sets and the request carries an empty name, so there is nothing to
// publish for that kind. An unknown section is ignored in the same way.
TEST_F(SettingsSetsTest, SelectingGeneralOrAnUnknownSectionPublishesNothing)
{
    writeIni(kShippedIni);
    auto m = makeManager();
    // The general values are published by the set object itself, so this spy watches generalSet()
    // and not the manager.
    QSignalSpy general(&m->generalSet(), &cSettingsSet::publishGeneralCurrentSettings);
    QSignalSpy any(m.get(), &cInitSettingsManager::publishGlobalCurrentSettings);
    m->getSettingsComboUpdate("GeneralSettings", "");
    m->getSettingsComboUpdate("Nothing", "Default");
    m->getDeleteRequest("GeneralSettings");
    EXPECT_TRUE(general.isEmpty());
    EXPECT_TRUE(any.isEmpty());
}

// MinColor decides for both colours. Grey stores MaxColor=123 alone, so it is ignored and both
// defaults apply. OnlyMin has MinColor, so its absent MaxColor reads as 0, a colour with four zero
// parts. The stored minimum equals the default one, which leaves the maximum to tell the two cases
// apart.
TEST_F(SettingsSetsTest, IntensityColoursUseTheirDefaultsUnlessMinColorIsStored)
{
    // The raw string starts with a line break, which puts the new section header on a line of its
    // own. OnlyMin is not named in any user list, yet it can be selected, because selection by
    // name goes to its section.
    writeIni(QByteArray(kShippedIni) + R"(
[UserSettingsList-IntensitySettings-OnlyMin]
MinColor=-3881788
)");
    auto m = makeManager();
    QSignalSpy values(m.get(), &cInitSettingsManager::publishIntensityCurrentSettings);

    m->getSettingsComboUpdate("IntensitySettings", "Grey"); // MaxColor without MinColor
    m->getSettingsComboUpdate("IntensitySettings", "OnlyMin");

    ASSERT_EQ(values.size(), 2);
    EXPECT_EQ(values[0][3].value<SRGBA>(), SRGBA(196, 196, 196, 255));
    EXPECT_EQ(values[0][4].value<SRGBA>(), SRGBA(26, 26, 26, 255));
    EXPECT_EQ(values[1][3].value<SRGBA>(), SRGBA(196, 196, 196, 255));
    EXPECT_EQ(values[1][4].value<SRGBA>(), SRGBA(0, 0, 0, 0));
}

// Start and range keep their fractions here, unlike those of the elevation sets. Colours are
// stored as one signed 32-bit number with red in the lowest byte and alpha in the highest. An
// alpha of 255 sets the sign bit, which is why 196, 196, 196, 255 becomes -3881788.
TEST_F(SettingsSetsTest, IntensityValuesAndColoursRoundTripAsIntegers)
{
    writeIni(kShippedIni);
    auto m = makeManager();
    QSignalSpy values(m.get(), &cInitSettingsManager::publishIntensityCurrentSettings);
    m->getIntensitySettingsSet("Mine", 12.5, 300.25, SRGBA(196, 196, 196, 255), SRGBA(1, 2, 3, 4));

    EXPECT_EQ(stored("UserSettingsList-IntensitySettings-Mine/MinColor").toString(), "-3881788");
    // Four different parts show the byte order: 1 + 512 + 196608 + 67108864 = 67305985. Equal
    // parts, as in the grey above, could not reveal a swap.
    EXPECT_EQ(stored("UserSettingsList-IntensitySettings-Mine/MaxColor").toInt(),
              1 | (2 << 8) | (3 << 16) | (4 << 24));
    ASSERT_EQ(values.size(), 1);
    EXPECT_EQ(values[0][1].toDouble(), 12.5);
    EXPECT_EQ(values[0][2].toDouble(), 300.25);
    EXPECT_EQ(values[0][4].value<SRGBA>(), SRGBA(1, 2, 3, 4));
}

// The negative range tells cutting from rounding down: -3.9 becomes -3, where rounding down would
// give -4.
TEST_F(SettingsSetsTest, ElevationStartAndRangeAreCutTowardZero)
{
    writeIni(kShippedIni);
    auto m = makeManager();
    QSignalSpy values(m.get(), &cInitSettingsManager::publishElevationCurrentSettings);
    m->getElevationSettingsSet("Hills", "/data/palettes/rainbow.cls", true, 12.7, -3.9);

    EXPECT_EQ(stored("UserSettingsList-ElevationSettings-Hills/StartValue").toString(), "12");
    EXPECT_EQ(stored("UserSettingsList-ElevationSettings-Hills/RangeValue").toString(), "-3");
    // The palette is given with its directory and is stored exactly as passed.
    EXPECT_EQ(stored("UserSettingsList-ElevationSettings-Hills/ColorSchemeName").toString(),
              "/data/palettes/rainbow.cls");
    ASSERT_EQ(values.size(), 1);
    EXPECT_EQ(values[0][2].toBool(), true);
    // The signal carries the cut values, 12 and -3, and not the arguments, so the views show the
    // same as they would after a restart.
    EXPECT_EQ(values[0][3].toDouble(), 12.0);
    EXPECT_EQ(values[0][4].toDouble(), -3.0);
}

// One text of a ButtonColor entry and the colour it must give. The name becomes part of the test's
// name, so it may hold only letters, digits and underscores. The stored text is pasted behind the
// equals sign as it is, with its quotes.
struct TextColourCase {
    const char* name;
    const char* stored;
    QColor expected;
};

// The fixture already derives from ::testing::Test, so the parameter comes through
// WithParamInterface. TestWithParam would bring in a second Test base.
class TextColours : public SettingsSetsTest, public ::testing::WithParamInterface<TextColourCase> {};

// Fewer than three parts give red, parts after the third are dropped, and a part that is no number
// counts as 0.
TEST_P(TextColours, ReadAsTheFirstThreePartsOrRed)
{
    // The section is added behind the shared text and is not entered in a user list. Selecting T
    // by name still reads it.
    writeIni(QByteArray(kShippedIni) + "\n[UserSettingsList-TrajectoriesSettings-T]\nButtonColor="
             + GetParam().stored + "\n");
    auto m = makeManager();
    QSignalSpy values(m.get(), &cInitSettingsManager::publishTrajectoriesCurrentSettings);
    m->getSettingsComboUpdate("TrajectoriesSettings", "T");
    ASSERT_EQ(values.size(), 1);
    EXPECT_EQ(values[0][2].value<QColor>(), GetParam().expected);
}

// In the INI format of QSettings, unquoted commas make a list of strings while a quoted text is
// one string. Both spellings have to give the same colour. The case Missing keeps the key and
// leaves its value empty.
INSTANTIATE_TEST_SUITE_P(
    All, TextColours,
    ::testing::Values(TextColourCase{"TwoParts", "\"10,20\"", QColor(255, 0, 0)},
                      TextColourCase{"FourParts", "\"10,20,30,40\"", QColor(10, 20, 30)},
                      TextColourCase{"Unquoted", "10,20,30", QColor(10, 20, 30)},
                      TextColourCase{"NotANumber", "\"x,20,30\"", QColor(0, 20, 30)},
                      TextColourCase{"Missing", "", QColor(255, 0, 0)}),
    [](const auto& i) { return std::string(i.param.name); });

// Colours of these kinds are stored as "red,green,blue" without alpha, not as the packed number of
// the intensity sets. The spy watches placemarks, so the trajectory save before it does not count.
TEST_F(SettingsSetsTest, TrajectoryAndPlacemarkColoursAreWrittenAsText)
{
    writeIni(kShippedIni);
    auto m = makeManager();
    QSignalSpy values(m.get(), &cInitSettingsManager::publishPPlacemarksCurrentSettings);
    m->getTrajectoriesSettingsSet("Bold", 5, QColor(255, 0, 0), true);
    m->getPhotoPlacemarksSettingsSet("Big", 7, QColor(1, 2, 3));
    EXPECT_EQ(stored("UserSettingsList-TrajectoriesSettings-Bold/ButtonColor").toString(), "255,0,0");
    EXPECT_EQ(stored("UserSettingsList-TrajectoriesSettings-Bold/TrajectoryChange").toBool(), true);
    EXPECT_EQ(stored("UserSettingsList-PPlacemarksSettings-Big/ButtonColor").toString(), "1,2,3");
    ASSERT_EQ(values.size(), 1);
    EXPECT_EQ(values[0][1].toInt(), 7);
    EXPECT_EQ(values[0][2].value<QColor>(), QColor(1, 2, 3));
}

// The same bare name is selected before and after the palette directory exists, since the outcome
// differs. The set Far and the elevation set then show which names are left alone.
TEST_F(SettingsSetsTest, BarePaletteNamesAreCompletedFromThePaletteDirectory)
{
    writeIni(R"([UserSettingsList-ClassesSettings-Bare]
ColorSchemeName=mine.cls
[UserSettingsList-ClassesSettings-Far]
ColorSchemeName=/nowhere/mine.cls
[UserSettingsList-ElevationSettings-Bare]
ColorSchemeName=hills.cls
)");
    auto m = makeManager();
    QSignalSpy classes(m.get(), &cInitSettingsManager::publishClassesCurrentSettings);
    QSignalSpy elevation(m.get(), &cInitSettingsManager::publishElevationCurrentSettings);

    // A file of the bare name in the working directory (the program's directory holds the
    // shipped palettes) must not stand in for the user's palette directory.
    const QString cwd = QDir::currentPath();
    // The working directory belongs to the whole process, so it is put back before the first
    // assertion: an ASSERT that failed earlier would return and leave later tests in a removed
    // directory.
    QDir::setCurrent(dir.path());
    // Opening for writing is enough to create an empty file. These two decoys lie in the working
    // directory, not in the palette directory.
    QFile(dir.filePath("mine.cls")).open(QIODevice::WriteOnly);
    QFile(dir.filePath("hills.cls")).open(QIODevice::WriteOnly);
    m->getSettingsComboUpdate("ClassesSettings", "Bare");
    // From here the palette directory exists and holds classcolors.cls but no mine.cls. The
    // classes set then falls back from mine.cls to classcolors.cls, whereas before it published
    // the completed path of the absent mine.cls.
    QDir().mkpath(paletteDir);
    QFile(paletteDir + "classcolors.cls").open(QIODevice::WriteOnly);
    m->getSettingsComboUpdate("ClassesSettings", "Bare");
    m->getSettingsComboUpdate("ClassesSettings", "Far");
    m->getSettingsComboUpdate("ElevationSettings", "Bare");
    QDir::setCurrent(cwd);

    ASSERT_EQ(classes.size(), 3);
    EXPECT_EQ(classes[0][1].toString(), paletteDir + "mine.cls");
    EXPECT_EQ(classes[1][1].toString(), paletteDir + "classcolors.cls");
    // A name that carries a directory is published unchanged, even though nothing exists at that
    // path.
    EXPECT_EQ(classes[2][1].toString(), "/nowhere/mine.cls");
    ASSERT_EQ(elevation.size(), 1);
    // hills.cls is just as absent from the palette directory, but an elevation set keeps its own
    // name: it does not fall back to classcolors.cls.
    EXPECT_EQ(elevation[0][1].toString(), paletteDir + "hills.cls");
}

// The call takes 23 arguments, many of one type and side by side. Mostly distinct numbers and
// names are used so that two arguments swapped on the way to their keys would be noticed.
TEST_F(SettingsSetsTest, GeneralSetArgumentsLandUnderTheirKeys)
{
    writeIni(kShippedIni);
    auto m = makeManager();
    QSignalSpy general(&m->generalSet(), &cSettingsSet::publishGeneralCurrentSettings);
    m->getGeneralSettingsSet("All", 3, true, false, 40, "elev.cls", true, 100.9, 50.2, "int.cls",
                             false, 1.5, 2.5, "cls.cls", 11, 12, 13, 14, 6, QColor(1, 2, 3), true, 8,
                             QColor(4, 5, 6));

    QSettings ini(iniPath, QSettings::IniFormat);
    ini.beginGroup("UserSettingsList-GeneralSettings-All");
    // 23 arguments less the set's name leave 22 keys.
    EXPECT_EQ(ini.childKeys().size(), 22);
    EXPECT_EQ(ini.value("ElevationColorSchemeName").toString(), "elev.cls");
    EXPECT_EQ(ini.value("ElevationSmoothColors").toBool(), true);
    // As in an elevation set, start and range are cut: 100.9 to 100 and 50.2 to 50. The intensity
    // start below keeps its 1.5.
    EXPECT_EQ(ini.value("ElevationStartValue").toInt(), 100);
    EXPECT_EQ(ini.value("ElevationRangeValue").toInt(), 50);
    EXPECT_EQ(ini.value("IntensitySmoothColors").toBool(), false);
    EXPECT_EQ(ini.value("IntensityStartValue").toDouble(), 1.5);
    // The four mix arguments are taken here as RGB, elevation, intensity, classification.
    EXPECT_EQ(ini.value("MixRGBValue").toInt(), 11);
    EXPECT_EQ(ini.value("MixElevationValue").toInt(), 12);
    EXPECT_EQ(ini.value("MixIntensityValue").toInt(), 13);
    EXPECT_EQ(ini.value("MixClassificationValue").toInt(), 14);
    EXPECT_EQ(ini.value("TrajectoriesButtonColor").toString(), "1,2,3");
    EXPECT_EQ(ini.value("PPlacemarksWeightValue").toInt(), 8);
    EXPECT_EQ(ini.value("PPlacemarksButtonColor").toString(), "4,5,6");
    ini.endGroup();

    ASSERT_EQ(general.size(), 1);
    // The positions in the signal match the arguments: index 7 is the elevation start, already
    // cut, and index 13 the classes palette.
    EXPECT_EQ(general[0][7].toDouble(), 100.0);
    EXPECT_EQ(general[0][13].toString(), "cls.cls") << "general palette names are not completed";
}

// No file is written first. A missing file differs from an unusable one: there are no built-in
// sets, so the current name is empty, and a save does write to disk.
TEST_F(SettingsSetsTest, AMissingFileIsReportedOnceAndCreatedByTheFirstSave)
{
    auto m = makeManager();
    EXPECT_THAT(warnings.messageTexts(), ElementsAre(QCoreApplication::applicationName()
                                                     + "|The Display Options file is not present.\n"
                                                       "Please recreate it or contact support."));
    EXPECT_EQ(warnings.messages[0].kind, MessageKind::Warning);
    EXPECT_TRUE(m->globalSet().currentSet().isEmpty());

    m->getMixSettingsSet("Blend", 1, 2, 3, 4);
    EXPECT_EQ(stored("UserSettingsList/MixSettings").toStringList(), QStringList{"Blend"});
    // A mix set takes its numbers in another order than the general set: ElevationValue is the
    // third of the four here, while MixElevationValue is the second there.
    EXPECT_EQ(stored("UserSettingsList-MixSettings-Blend/ElevationValue").toInt(), 3);
}

// Without sets the views get no point size, detail or colouring and draw nothing: a sets file
// that cannot be used gives the built-in sets for the run, and is left exactly as it was.
TEST_F(SettingsSetsTest, AnUnusableFileStartsWithTheBuiltInSetsAndIsLeftAsItIs)
{
    // One kind of unusable file: either a pipe, or a plain file holding the given bytes.
    struct Case {
        const char* what;
        bool pipe;
        QByteArray text;
    };
    // The length is passed with the binary bytes because they begin with a zero byte. Without it
    // the array would end there and the case would repeat the empty file.
    const QList<Case> cases = {{"pipe", true, {}},
                               {"empty file", false, {}},
                               {"binary file", false, QByteArray("\x00\x01\xff\xfe[\x00", 6)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The three passes share one fixture, so messages and file are cleared by hand. The pipe
        // has to go before writeIni runs, since opening it for writing could wait for a reader.
        warnings.messages.clear();
        QFile::remove(iniPath);
        if (c.pipe) {
            QString why;
            ASSERT_TRUE(vxtest::makeHostile(vxtest::Hostile::Pipe, iniPath, &why)) << why.toStdString();
        } else {
            writeIni(c.text);
        }
        auto m = makeManager();
        EXPECT_EQ(m->globalSet().currentSet(), "Default");
        // The current name alone does not prove that there are values behind it. Loading the
        // details fills pointSize and cloudDetail, which must hold usable numbers.
        m->globalSet().GetSettingsDetails("Default");
        EXPECT_EQ(m->globalSet().pointSize(), 2);
        EXPECT_EQ(m->globalSet().cloudDetail(), 70.0);
        ASSERT_EQ(warnings.messages.size(), 1);
        EXPECT_THAT(warnings.messages[0].text.toStdString(),
                    HasSubstr(QDir::toNativeSeparators(iniPath).toStdString()));

        m->getMixSettingsSet("Blend", 1, 2, 3, 4); // kept for the run, never written
        // Destroying the manager before the file is compared also catches anything written on the
        // way out.
        m.reset();
        if (c.pipe) {
            EXPECT_TRUE(vxtest::keptAsMade(vxtest::Hostile::Pipe, iniPath));
        } else {
            EXPECT_EQ(iniBytes(), c.text);
        }
    }
}

// The disk fills up while a user set is saved: one warning names the sets file and the
// reason, the file stays byte for byte as it was (no name listed without its values), and the
// list offered is again the file's. With room again the same save is complete.
TEST_F(SettingsSetsTest, ASaveThatRunsOutOfDiskWarnsOnceAndKeepsTheFile)
{
    writeIni(kShippedIni);
    auto m = makeManager();
    const QByteArray before = iniBytes();
    QSignalSpy refused(m.get(), &cInitSettingsManager::publishSaveRefused);
    QSignalSpy lists(m.get(), &cInitSettingsManager::publishComboBoxSettingsList);
    {
        // Forty bytes of room are too few: the header of the new section alone is longer. The
        // limit ends with this block, so that the reads and the second save below run without it.
        const vxtest::FileSizeLimit full(before.size() + 40);
        // If the limit could not be set, the save would succeed and say nothing about a full disk,
        // so the test stops here.
        ASSERT_TRUE(full.active());
        m->getGlobalSettingsSet("Pomiar łąki", 4, true, false, 20, 33.5);
    }
    EXPECT_EQ(iniBytes(), before);
    ASSERT_EQ(warnings.messages.size(), 1);
    EXPECT_THAT(warnings.messages[0].text.toStdString(),
                HasSubstr("The settings sets could not be saved to " + QDir::toNativeSeparators(iniPath).toStdString() + ": "));
    ASSERT_EQ(refused.size(), 1);
    EXPECT_EQ(refused[0][0].toString(), "GlobalSettings");
    ASSERT_EQ(lists.size(), 1);
    EXPECT_EQ(lists[0][1].toStringList(), comboList({"Default", "Fine"}, {}));

    // Repeating the same call shows that the failed save left nothing behind that gets in its way.
    // The warning count stays at 1, so this save adds none.
    m->getGlobalSettingsSet("Pomiar łąki", 4, true, false, 20, 33.5);
    EXPECT_EQ(warnings.messages.size(), 1);
    EXPECT_EQ(stored("UserSettingsList/GlobalSettings").toStringList(), QStringList{"Pomiar łąki"});
    EXPECT_EQ(stored("UserSettingsList-GlobalSettings-Pomiar łąki/CloudPointSize").toInt(), 4);
}

// QSettings uses "/" to part groups and writes it as "\" in the file. A set named "a/b" would
// therefore land inside the section of the set "a", which is saved first so that the clash is a
// real one.
TEST_F(SettingsSetsTest, ANameThatWouldNestGroupsIsRefusedWithAMessage)
{
    writeIni(kShippedIni);
    auto m = makeManager();
    m->getGlobalSettingsSet("a", 1, true, false, 0, 10.0);
    const QByteArray before = iniBytes();
    QSignalSpy refused(m.get(), &cInitSettingsManager::publishSaveRefused);

    m->getGlobalSettingsSet("a/b", 2, true, false, 0, 20.0);
    m->getGlobalSettingsSet("a\\b", 2, true, false, 0, 20.0);

    EXPECT_EQ(iniBytes(), before);
    ASSERT_EQ(refused.size(), 2);
    EXPECT_EQ(refused[0][0].toString(), "GlobalSettings");
    ASSERT_EQ(warnings.messages.size(), 2);
    EXPECT_THAT(warnings.messages[0].text.toStdString(), HasSubstr("\"a/b\""));
    // The refused names do not become current, so a following deletion would still act on "a".
    EXPECT_EQ(m->globalSet().currentSet(), "a");
}

// The line b\CloudPointSize in the section of "a" is the value of a set called "a/b". Removing the
// whole group of "a" would take it along, so deletion may remove only the keys directly in that
// group.
TEST_F(SettingsSetsTest, DeletingASetKeepsAHandMadeSetNestedUnderItsName)
{
    writeIni(QByteArray(kShippedIni) + R"(
[UserSettingsList]
GlobalSettings=a, a/b

[UserSettingsList-GlobalSettings-a]
CloudPointSize=1
b\CloudPointSize=6
)");
    auto m = makeManager();
    m->getSettingsComboUpdate("GlobalSettings", "a");
    m->getDeleteRequest("GlobalSettings");

    // Only the name "a" leaves the list. Its own point size is gone, while the nested value 6 can
    // still be read.
    EXPECT_EQ(stored("UserSettingsList/GlobalSettings").toStringList(), QStringList{"a/b"});
    EXPECT_FALSE(stored("UserSettingsList-GlobalSettings-a/CloudPointSize").isValid());
    EXPECT_EQ(stored("UserSettingsList-GlobalSettings-a/b/CloudPointSize").toInt(), 6);
}

// The sets file as users leave it (set names and palettes in any script, Windows paths with
// "\") is read as it stands, and Qt never opens it itself: a pipe in its
// place right after it was read holds nothing, and stays a pipe.
TEST_F(SettingsSetsTest, TheSetsFileIsReadAsItStandsAndNeverReopenedByQt)
{
    // Four backslashes in this literal are two in the file, and these read as one, so the palette
    // is C:\Palety\klasy żółte.cls.
    const QByteArray text = QString::fromUtf8("[PredefinedSettingsList]\n"
                                              "GlobalSettings=Domyślny, Подробный\n"
                                              "[PredefinedSettingsList-GlobalSettings-Domyślny]\n"
                                              "CloudPointSize=4\n"
                                              "[UserSettingsList]\n"
                                              "ClassesSettings=Łąki i pola\n"
                                              "[UserSettingsList-ClassesSettings-Łąki i pola]\n"
                                              "ColorSchemeName=C:\\\\Palety\\\\klasy żółte.cls\n")
                                .toUtf8();
    writeIni(text);
    {
        auto m = makeManager();
        EXPECT_EQ(m->globalSet().currentSet(), QString::fromUtf8("Domyślny"));
        m->globalSet().GetSettingsDetails(QString::fromUtf8("Domyślny"));
        EXPECT_EQ(m->globalSet().pointSize(), 4);
        QSignalSpy lists(m.get(), &cInitSettingsManager::publishComboBoxSettingsList);
        QSignalSpy classes(m.get(), &cInitSettingsManager::publishClassesCurrentSettings);
        m->getSettingsComboRequest(QStringLiteral("GlobalSettings"));
        ASSERT_EQ(lists.size(), 1);
        EXPECT_EQ(lists[0][1].toStringList(), comboList({QString::fromUtf8("Domyślny"), QString::fromUtf8("Подробный")}, {}));
        m->getSettingsComboUpdate("ClassesSettings", QString::fromUtf8("Łąki i pola"));
        ASSERT_EQ(classes.size(), 1);
        // The Windows path already names its directory, so it is published unchanged and not
        // completed from the palette directory.
        EXPECT_EQ(classes[0][1].toString(), QString::fromUtf8("C:\\Palety\\klasy żółte.cls"));
    }
    EXPECT_TRUE(warnings.messages.isEmpty()) << warnings.messageTexts().join("\n").toStdString();

    // The swap and the watchdog are set up before the second manager is built, because it is this
    // manager's reading of the file that triggers the exchange.
    const vxtest::PipeAfterRead swap(iniPath);
    const vxtest::PipeWatchdog watchdog({iniPath});
    {
        auto m = makeManager();
        m->globalSet().GetSettingsDetails(QString::fromUtf8("Domyślny"));
    }
    // Checked first: if the file had never been exchanged for a pipe, a silent watchdog would
    // prove nothing.
    ASSERT_TRUE(swap.swapped());
    EXPECT_FALSE(watchdog.fired()) << "Qt's reader waited in the open of the pipe";
    EXPECT_TRUE(vxtest::keptAsMade(vxtest::Hostile::Pipe, iniPath));
}
