#include "Settings/DisplayConfig.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

TEST(DisplayConfig, AssignmentKeepsTheTargetsSetsMixWeightsAndRampColours)
{
    DisplayConfig state;
    state.setDefaultValues();
    state.mixSet = "RGB_Intensity";
    state.mixRgbSlider = 90;
    state.activeElevationSchemaFile = "/p/rainbow.pal";
    state.activeIntensityStartColor = QColor(186, 186, 186);

    DisplayConfig edited(state);
    edited.mixSet = "changed";
    edited.mixRgbSlider = 10;
    edited.activeElevationSchemaFile = "/p/other.pal";
    edited.activeIntensityStartColor = QColor(1, 2, 3);
    edited.pointSize = 4.0;
    edited.cloudDetail = 77;
    edited.activeDensityLevel = 3.5;

    state = edited;
    EXPECT_EQ(state.mixSet, "RGB_Intensity");
    EXPECT_EQ(state.mixRgbSlider, 90);
    EXPECT_EQ(state.activeElevationSchemaFile, "/p/rainbow.pal");
    EXPECT_EQ(state.activeIntensityStartColor, QColor(186, 186, 186));
    EXPECT_EQ(state.pointSize, 4.0);
    EXPECT_EQ(state.cloudDetail, 77);
    EXPECT_EQ(state.activeDensityLevel, 3.5);
}

TEST(DisplayConfig, CopyHasConstructedValuesForUncopiedFields)
{
    DisplayConfig a;
    a.setDefaultValues();
    a.activeIntensityStartColor = QColor(10, 10, 10);
    a.globalSet = "Fixed size points";
    const DisplayConfig copy(a);
    EXPECT_FALSE(copy.activeIntensityStartColor.isValid());
    EXPECT_TRUE(copy.globalSet.isEmpty());
    EXPECT_FALSE(copy.FootprintColor.isValid());
    EXPECT_EQ(copy.displayMode, "RGB");
    EXPECT_EQ(copy.footprintMode, fpdMetersSize);
}

TEST(DisplayConfig, DefaultsOfAFreshState)
{
    DisplayConfig c;
    c.setDefaultValues();
    EXPECT_EQ(c.eDisplayMode, dmRGB);
    EXPECT_EQ(c.trajectoryLine.getB(), 254);
    EXPECT_EQ(c.footprintLine.getR(), 254);
    EXPECT_EQ(c.footprintLine.getG(), 254);
    EXPECT_EQ(c.markerDisplayMode, mrkdMetersSize);
    EXPECT_EQ(c.markerPixels, 25);
    EXPECT_EQ(c.markerMeters, 2.5);
    EXPECT_EQ(c.activeElevationSchema.getName(), "Rainbow");
    EXPECT_EQ(c.activeElevationSchema.getRangeValue(), 100.0);
    EXPECT_EQ(c.activeIntensitySchema.getName(), "Grayscale");
    EXPECT_EQ(c.activeDensityRangeSize, 5.0);
    EXPECT_EQ(c.activeDensityLevel, 10.0);
    EXPECT_EQ(c.pointSizeMode, cpAutoSize);
    EXPECT_EQ(c.suwakValue, 14);
    EXPECT_EQ(c.applyPtSizeToCrossProfile, 1);
    EXPECT_EQ(c.cloudDetail, 50);
    EXPECT_EQ(c.modelDetail, 50);
    EXPECT_EQ(c.trajectoryTime.trajectoryTime, -1);
    EXPECT_FALSE(c.trajectoryTime.clockRunning);
}

TEST(DisplayConfig, ColourAccessorsKeepLineAndColourTogether)
{
    DisplayConfig c;
    c.footprintLine = rgb8(1, 2, 3);
    EXPECT_EQ(c.getFootprintColor(), QColor(1, 2, 3));
    c.setTrajectoryColor(QColor(9, 8, 7));
    EXPECT_EQ(c.trajectoryLine.getR(), 9);
    EXPECT_EQ(c.trajectoryLine.getB(), 7);
    EXPECT_EQ(c.TrajectoryColor, QColor(9, 8, 7));
}

TEST(ClassColorTable, NameIndexFollowsAddButNotSet)
{
    classificationColorEntries t;
    t.Add(classificationColorEntry("ground", 2, rgb8(1, 1, 1), true));
    t.Add(classificationColorEntry("x", 3, rgb8(), true));
    t.Add(classificationColorEntry("x", 4, rgb8(), true));
    EXPECT_EQ(t.size(), 3);
    EXPECT_EQ(t.getClassIdFromName("x"), 4);

    t.Set(0, "terrain", 2, rgb8(5, 5, 5), true);
    EXPECT_EQ(t.data()[0].getName(), "terrain");
    EXPECT_EQ(t.getClassIdFromName("ground"), 2);
    EXPECT_EQ(t.getClassIdFromName("terrain"), -1);
    t.Set(7, "ignored", 9, rgb8(), true);
    EXPECT_EQ(t.size(), 3);
}

TEST(ClassColorTable, IndexByClassNumberIsTheFirstMatch)
{
    classificationColorEntries t;
    t.Add(classificationColorEntry("a", 5, rgb8(), true));
    t.Add(classificationColorEntry("b", 1, rgb8(), true));
    t.Add(classificationColorEntry("c", 5, rgb8(), true));
    EXPECT_EQ(t.GetIndexByClassNo(5), 0);
    EXPECT_EQ(t.GetIndexByClassNo(6), -1);
    EXPECT_TRUE(t.indexValid(2));
    EXPECT_FALSE(t.indexValid(3));
    EXPECT_FALSE(t.indexValid(-1));
}

TEST(ClassColorTable, EntryColourIsOpaqueAndAlwaysVisible)
{
    classificationColorEntry e("water", 9, rgb8(10, 20, 30), false, 1.5);
    EXPECT_EQ(e.getColorSRGBA(), SRGBA(10, 20, 30, 255));
    EXPECT_EQ(e.getRGBA(), rgba8(10, 20, 30, 255));
    EXPECT_TRUE(e.getVisible());
    EXPECT_EQ(e.getValue(), 1.5);
    const classificationColorEntry empty;
    EXPECT_EQ(empty.getClass(), -1);
    EXPECT_TRUE(empty.getName().isEmpty());
}

TEST(TrajectoryClock, StartAndStopSignalOnlyOnChange)
{
    TrajectoryClock clock;
    QSignalSpy started(&clock, &TrajectoryClock::clockStarted);
    QSignalSpy stopped(&clock, &TrajectoryClock::clockStopped);
    QSignalSpy changed(&clock, &TrajectoryClock::clockChanged);
    clock.stopClock();
    clock.startClock();
    clock.startClock();
    clock.setClock(42);
    EXPECT_EQ(started.size(), 1);
    EXPECT_EQ(stopped.size(), 0);
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(clock.trajectoryTime, 42);
    clock.stopClock();
    clock.stopClock();
    EXPECT_EQ(stopped.size(), 1);
}

TEST(TrajectoryClock, CopyOfARunningClockRuns)
{
    DisplayConfig a;
    a.trajectoryTime.setClock(7);
    a.trajectoryTime.startClock();
    const DisplayConfig b(a);
    EXPECT_TRUE(b.trajectoryTime.clockRunning);
    EXPECT_TRUE(b.trajectoryTime.trajectoryTimer.isActive());
    EXPECT_EQ(b.trajectoryTime.trajectoryTime, 7);
}
