#include "Common/CrossSectionSettings.h"

#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

CrossSectionSettings changedSettings()
{
    CrossSectionSettings s;
    s.FromView_id = 2;
    s.ToView_id = 4;
    s.selectionMode = csmCenterEnd;
    s.useLength = true;
    s.length = 12.5;
    s.useWidth = true;
    s.width = 0.75;
    s.useAngle = true;
    s.angle = -33.25;
    s.fbStep = 1.5;
    s.lrStep = 2.5;
    s.useFastRatio = true;
    s.fastRatio = 3;
    s.isBrokenSectionOn = true;
    s.isCrossSectionDefined = true;
    return s;
}

void expectSame(const CrossSectionSettings& a, const CrossSectionSettings& b)
{
    EXPECT_EQ(a.FromView_id, b.FromView_id);
    EXPECT_EQ(a.ToView_id, b.ToView_id);
    EXPECT_EQ(a.selectionMode, b.selectionMode);
    EXPECT_EQ(a.useLength, b.useLength);
    EXPECT_EQ(a.length, b.length);
    EXPECT_EQ(a.useWidth, b.useWidth);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.useAngle, b.useAngle);
    EXPECT_EQ(a.angle, b.angle);
    EXPECT_EQ(a.fbStep, b.fbStep);
    EXPECT_EQ(a.lrStep, b.lrStep);
    EXPECT_EQ(a.useFastRatio, b.useFastRatio);
    EXPECT_EQ(a.fastRatio, b.fastRatio);
    EXPECT_EQ(a.isBrokenSectionOn, b.isBrokenSectionOn);
    EXPECT_EQ(a.isCrossSectionDefined, b.isCrossSectionDefined);
}

TEST(CrossSectionSettings, DefaultsOfTheTools)
{
    const CrossSectionSettings s;
    CrossSectionSettings expected;
    expected.FromView_id = 0;
    expected.ToView_id = 0;
    expected.selectionMode = csmStartEnd;
    expected.useLength = expected.useWidth = expected.useAngle = expected.useFastRatio = false;
    expected.length = expected.width = 10;
    expected.angle = 0;
    expected.fbStep = expected.lrStep = expected.fastRatio = 5;
    expected.isBrokenSectionOn = expected.isCrossSectionDefined = false;
    expectSame(s, expected);
}

TEST(CrossSectionSettings, WritesEveryFieldUnderItsNameInTheGroupAndReadsItBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("project.qvp"));
    CrossSectionSettings written = changedSettings();
    {
        QSettings qs(path, QSettings::IniFormat);
        qs.beginGroup(QStringLiteral("Outer"));
        written.writeToSettings(qs);
        qs.endGroup();
        EXPECT_EQ(qs.group(), QString());
        qs.sync();
        ASSERT_EQ(qs.status(), QSettings::NoError);
    }

    QSettings qs(path, QSettings::IniFormat);
    qs.beginGroup(QStringLiteral("Outer/CrossSectionSettings"));
    const QStringList expectedKeys = {"FromView_id", "ToView_id", "selectionMode", "useLength", "length",
                                      "useWidth", "width", "useAngle", "angle", "fbStep", "lrStep",
                                      "useFastRatio", "fastRatio", "isBrokenSectionOn",
                                      "isCrossSectionDefined"};
    QStringList keys = qs.childKeys();
    keys.sort();
    QStringList sortedExpected = expectedKeys;
    sortedExpected.sort();
    EXPECT_EQ(keys, sortedExpected);
    EXPECT_EQ(qs.value(QStringLiteral("selectionMode")).toInt(), 1);
    EXPECT_EQ(qs.value(QStringLiteral("angle")).toDouble(), -33.25);
    qs.endGroup();

    CrossSectionSettings read;
    qs.beginGroup(QStringLiteral("Outer"));
    read.readFromSettings(qs);
    qs.endGroup();
    expectSame(read, written);
}

TEST(CrossSectionSettings, MissingGroupReadsAsZerosNotDefaults)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QSettings qs(dir.filePath(QStringLiteral("empty.ini")), QSettings::IniFormat);
    CrossSectionSettings s = changedSettings();
    s.readFromSettings(qs);

    CrossSectionSettings zeros;
    zeros.length = zeros.width = zeros.fbStep = zeros.lrStep = zeros.fastRatio = 0;
    expectSame(s, zeros);
}

TEST(CrossSectionSettings, UnknownSelectionModeReadsAsStartEnd)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QSettings qs(dir.filePath(QStringLiteral("odd.ini")), QSettings::IniFormat);
    qs.setValue(QStringLiteral("CrossSectionSettings/selectionMode"), 7);
    CrossSectionSettings s;
    s.selectionMode = csmCenterEnd;
    s.readFromSettings(qs);
    EXPECT_EQ(s.selectionMode, csmStartEnd);
}

TEST(CrossSectionSettings, AssignmentCopiesAllFields)
{
    CrossSectionSettings s;
    s = changedSettings();
    expectSame(s, changedSettings());
}

} // namespace
