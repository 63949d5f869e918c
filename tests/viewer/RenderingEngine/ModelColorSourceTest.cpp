/*
 * Checks how a ModelColorSource is read from and written to QSettings. Each case works on an ini
 * file in its own temporary directory, puts values or a whole object into it, reads them into
 * another object and compares the two. The keys lie in a ModelColorSource group below whatever
 * group the caller has open, so reading back needs the same outer group as writing.
 */
#include "RenderingEngine/ModelColorSource.h"

#include "Common/SettingsTable.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The directory is declared before the settings because the file path is taken from it;
// destruction runs the other way, so QSettings can still write its file before the directory goes.
struct Settings {
    QTemporaryDir dir;
    QSettings qs{dir.filePath(QStringLiteral("p.ini")), QSettings::IniFormat};
};

TEST(ModelColorSource, MissingAndBrokenValuesReadAsTheirDefaults)
{
    Settings s;
    s.qs.beginGroup(QStringLiteral("ModelColorSource"));
    s.qs.setValue(QStringLiteral("displayMode"), 3);
    s.qs.setValue(QStringLiteral("stillColor_r"), 300); // no byte
    s.qs.setValue(QStringLiteral("stillColor_g"), -1);
    s.qs.setValue(QStringLiteral("stillColor_b"), QStringLiteral("blue"));
    s.qs.setValue(QStringLiteral("stillColor_a"), 200);
    s.qs.endGroup();
    ModelColorSource read;
    // Set against the default, so that the true expected below has to come from the read.
    read.hasStillColor = false;
    read.readFromSettings(s.qs);
    EXPECT_EQ(read.displayMode, dmIntensity);
    EXPECT_TRUE(read.hasStillColor) << "missing: a still colour";
    EXPECT_EQ(read.stillColor, SRGBA(0, 0, 0, 200));

    // A mode that is no number reads as RGB and is noted as refused, to be said with its file.
    Settings junk;
    junk.qs.setValue(QStringLiteral("ModelColorSource/displayMode"), QStringLiteral("3x"));
    ModelColorSource refused;
    refused.displayMode = dmIntensity;
    refused.readFromSettings(junk.qs);
    EXPECT_EQ(refused.displayMode, dmRGB);
    const QStringList said = SettingsIO::takeRefusedNumbers(junk.qs);
    ASSERT_EQ(said.size(), 1);
    EXPECT_TRUE(said[0].startsWith(QStringLiteral("ModelColorSource/displayMode = "))) << said[0].toStdString();

    Settings empty;
    ModelColorSource fresh;
    fresh.readFromSettings(empty.qs);
    EXPECT_EQ(fresh.displayMode, dmRGB);
    EXPECT_TRUE(fresh.hasStillColor);
    EXPECT_EQ(fresh.stillColor, SRGBA(0, 0, 0, 0));
}

TEST(ModelColorSource, WrittenAndReadBackIsEqualAndAlphaCounts)
{
    Settings s;
    ModelColorSource written;
    written.displayMode = dmClassification;
    written.hasStillColor = false;
    written.stillColor = SRGBA(1, 2, 3, 4);
    s.qs.beginGroup(QStringLiteral("ViewDisplayOptions"));
    written.writeToSettings(s.qs);
    s.qs.endGroup();
    ModelColorSource read;
    s.qs.beginGroup(QStringLiteral("ViewDisplayOptions"));
    read.readFromSettings(s.qs);
    s.qs.endGroup();
    EXPECT_FALSE(read != written);
    // Now alpha alone differs, 5 against 4.
    read.stillColor.a = 5;
    EXPECT_TRUE(read != written);
}

} // namespace
