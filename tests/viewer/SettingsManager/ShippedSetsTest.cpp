/*
 * Loads the sets file and palettes that are kept in the source tree, so that a slip made while
 * editing that data fails a test. The files are copied into a temporary directory laid out like a
 * user's, and a manager is run on the copies with a notifier that turns a warning into a failure.
 * Palettes are also read directly, and one test saves awkward set names and loads them with a
 * second manager.
 */
#include "SettingsManager/ColorSchemeFile.h"
#include "SettingsManager/InitSettingsManager.h"

#include "support/RecordingNotifier.h"
#include "support/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Ends in a slash because file names are appended to it directly.
const QString kShipped = QString::fromUtf8(vxtest::sourceDir()) + "/viewer/SettingsManager/data/";

// The shipped sets warn about nothing.
struct NoWarnings : RecordingNotifier {
    // ADD_FAILURE does not stop the test, so further warnings are reported too, with their texts.
    NoWarnings()
    {
        onMessage = [](const Message& m) { ADD_FAILURE() << m.text.toStdString(); };
    }
};

// The shipped files laid out as start-up copies them into a user data directory.
struct UserDir {
    QTemporaryDir dir;
    QString ini() const { return dir.filePath("VexalViewer.ini"); }
    QString config() const { return dir.path() + "/config/"; }
    // The directory has to be made first, because QFile::copy does not create missing ones.
    UserDir()
    {
        QDir().mkpath(config());
        QFile::copy(kShipped + "VexalViewer.ini", ini());
        QFile::copy(kShipped + "classcolors.cls", config() + "classcolors.cls");
        QFile::copy(kShipped + "rainbow.cls", config() + "rainbow.cls");
    }
};

} // namespace

TEST(ShippedSets, EveryKindHasPredefinedSetsThatRead)
{
    UserDir user;
    NoWarnings warnings;
    cInitSettingsManager m(user.ini(), user.config(), warnings);
    const QList<cSettingsSet*> kinds = {&m.classesSet(), &m.elevationSet(), &m.generalSet(),
                                        &m.intensitySet(), &m.mixSet(), &m.pplacemarksSet(),
                                        &m.trajectoriesSet(), &m.globalSet()};
    for (cSettingsSet* kind : kinds) {
        // Has to stop the test when the list is empty, since first() on an empty list is not
        // allowed.
        ASSERT_FALSE(kind->predefinedSets().isEmpty()) << kind->kindId().toStdString();
        EXPECT_EQ(kind->currentSet(), kind->predefinedSets().first());
        // rejectSetName answers with an empty string for an acceptable name, so a shipped name has
        // to pass the same rule as one typed by a user.
        for (const QString& name : kind->predefinedSets())
            EXPECT_TRUE(cSettingsSet::rejectSetName(name).isEmpty()) << name.toStdString();
    }

    QSignalSpy classes(&m, &cInitSettingsManager::publishClassesCurrentSettings);
    QSignalSpy elevation(&m, &cInitSettingsManager::publishElevationCurrentSettings);
    QSignalSpy intensity(&m, &cInitSettingsManager::publishIntensityCurrentSettings);
    // An empty name still publishes a set, and its palette is found in the copied config
    // directory.
    m.getSettingsComboUpdate("ClassesSettings", "");
    m.getSettingsComboUpdate("ElevationSettings", "Rainbow 0-1000");
    m.getSettingsComboUpdate("IntensitySettings", "");
    ASSERT_EQ(classes.size(), 1);
    EXPECT_EQ(classes[0][1].toString(), user.config() + "classcolors.cls");
    ASSERT_EQ(elevation.size(), 1);
    EXPECT_EQ(elevation[0][1].toString(), user.config() + "rainbow.cls");
    EXPECT_EQ(elevation[0][4].toDouble(), 1000.0);
    ASSERT_EQ(intensity.size(), 1);
    EXPECT_EQ(intensity[0][3].value<SRGBA>(), SRGBA(196, 196, 196, 255));
    EXPECT_EQ(intensity[0][4].value<SRGBA>(), SRGBA(26, 26, 26, 255));
}

// The counts notice a line lost or misread. Index 2 is the third entry, which must be Ground.
TEST(ShippedSets, PalettesReadWholeWithoutErrors)
{
    const auto classes = ColorSchemeFile::read(kShipped + "classcolors.cls");
    EXPECT_EQ(classes.entries.size(), 32);
    EXPECT_FALSE(classes.conversionError);
    EXPECT_EQ(classes.entries.data()[2].getName(), "Ground");
    const auto rainbow = ColorSchemeFile::read(kShipped + "rainbow.cls");
    EXPECT_EQ(rainbow.entries.size(), 7);
    EXPECT_FALSE(rainbow.conversionError);
}

// A comma parts the names in the stored list, while quotes and semicolons have a meaning of their
// own in an INI file. Unless they are escaped, "Fine, bold" would come back as two sets.
TEST(ShippedSets, UserSetNamesWithCommasAndBlanksSurviveTheList)
{
    UserDir user;
    NoWarnings warnings;
    cInitSettingsManager m(user.ini(), user.config(), warnings);
    m.getMixSettingsSet("Fine, bold", 1, 2, 3, 4);
    m.getMixSettingsSet("odd \"name\" ; 2", 5, 6, 7, 8);

    // The first manager is still alive here, so its saves must have reached the file by the time
    // they returned, not when it is destroyed.
    cInitSettingsManager again(user.ini(), user.config(), warnings);
    EXPECT_EQ(again.mixSet().userSets(), QStringList({"Fine, bold", "odd \"name\" ; 2"}));
    QSignalSpy mix(&again, &cInitSettingsManager::publishMixCurrentSettings);
    again.getSettingsComboUpdate("MixSettings", "Fine, bold");
    ASSERT_EQ(mix.size(), 1);
    EXPECT_EQ(mix[0][4].toInt(), 4);
}
