/*
 * Runs DisplaySettings against a RecordingViewManager, which notes redraw requests as text, so a
 * test can check both the stored values and the order of the redraws. Settings live in one record
 * per viewport id, and ids 1 to 4 exist from construction. Slots ending in _Init only store, while
 * the updating slots store first and then ask the view manager for a redraw, so setViewManager has
 * to come before them. Colour palettes become float tables handed out through shared pointers, and
 * the last test reads those from a second thread while the main thread replaces them.
 */
#include "SettingsManager/DisplaySettings.h"

#include "support/RecordingViewManager.h"

#include <QSignalSpy>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

using Settings::DisplaySettings;
using Settings::ViewportSettings;
using ::testing::ElementsAre;
using ::testing::ThrowsMessage;
using ::testing::HasSubstr;

namespace {

// Drawing mode numbers as the tests put them into views.views: the first number of a pair is the
// view's own mode, the second that of its models.
constexpr int kNone = 0, kRgb = 2, kElevation = 3, kClass = 5, kMix = 6;

// Entries are deliberately hidden and carry the value 7.0, so a test can tell whether a table
// copied these two properties or set its own.
colorEntries palette(const QList<QPair<QString, rgba8>>& entries)
{
    colorEntries p;
    for (const auto& e : entries)
        p.Add(colorEntry(e.first, e.second, false, 7.0));
    return p;
}

} // namespace

TEST(DisplaySettings, FreshObjectHasTheFourInitialRecords)
{
    // The two arguments become the intensity start and range of each initial record; the elevation
    // start stays 1.0 and its range 0.0 whatever is passed.
    DisplaySettings s(10.0, 250.0);
    RecordingViewManager views;
    s.setViewManager(&views);
    for (int id = 1; id <= 4; ++id) {
        EXPECT_EQ(s.getElevationStartSpin(id), 1.0);
        EXPECT_EQ(s.getElevationRangeSpin(id), 0.0);
        EXPECT_EQ(s.getIntensityStartSpin(id), 10.0);
        EXPECT_EQ(s.getIntensityRangeSpin(id), 250.0);
        EXPECT_EQ(s.getGeneralPointSize(id), 1);
        EXPECT_EQ(s.getMixRgb(id), 1);
        EXPECT_EQ(s.getMixClassification(id), 1);
        EXPECT_EQ(s.getGeneralBrightness(id), 0);
        EXPECT_EQ(s.getPhotoPlacemarksColor(id), SRGBA(0, 255, 0, 255));
        EXPECT_EQ(s.getTrajectoryPrimaryColor(id), QColor(255, 0, 0));
        EXPECT_FALSE(s.hasElevationSmoothColor(id));
        EXPECT_EQ(s.getGeneralPointState(id), ViewportSettings::FixedState);
        EXPECT_EQ(s.getIntensityMinColor(id), SRGBA(0, 0, 0, 0));
    }
    ViewportSettings r;
    ASSERT_TRUE(s.viewportRecord(1, r));
    EXPECT_EQ(r.m_general.m_modelDetail, 1.0);
    EXPECT_EQ(r.m_placemarks.m_WeightValue, 3);
    EXPECT_EQ(r.m_trayjectories.m_WeightValue, 3);
    // An id without a record is reported through the return value here, not by an exception as in
    // the strict getters.
    EXPECT_FALSE(s.viewportRecord(5, r));
}

// The order of the checks matters, because some getters add the record they miss. Id 5 must be
// tried with the strict getter before hasElevationSmoothColor creates it.
TEST(DisplaySettings, StrictLenientAndCreatingGettersTreatUnknownIdsDifferently)
{
    DisplaySettings s(0.0, 0.0);
    RecordingViewManager views;
    s.setViewManager(&views);
    EXPECT_THAT([&] { s.getElevationStartSpin(5); },
                ThrowsMessage<std::invalid_argument>(HasSubstr("Bad viewport map id")));

    // The intensity colour getters answer an unknown id with an all-zero colour and leave the map
    // alone, which is why the strict getter below still throws for 7.
    EXPECT_EQ(s.getIntensityMinColor(7), SRGBA(0, 0, 0, 0));
    EXPECT_EQ(s.getIntensityMaxColor(7), SRGBA(0, 0, 0, 0));
    EXPECT_THROW(s.getMixRgb(7), std::invalid_argument) << "lenient getters create nothing";

    EXPECT_FALSE(s.hasElevationSmoothColor(5));
    EXPECT_EQ(s.getElevationStartSpin(5), 0.0) << "the creating getter added a zeroed record";
    EXPECT_EQ(s.getMixRgb(5), 0);
    // Even in a zeroed record the point size reads as 1, the same lower bound that sizes 0 and -4
    // meet in the next test.
    EXPECT_EQ(s.getGeneralPointSize(5), 1);
    // Id 6 had no record either. It gives black and an all-zero colour, not the red and green that
    // records 1 to 4 start with.
    EXPECT_EQ(s.getTrajectoryPrimaryColor(6), QColor(0, 0, 0));
    EXPECT_EQ(s.getPhotoPlacemarksColor(6), SRGBA(0, 0, 0, 0));
}

// Sizes below 1 come back as 1, while 250 passes unchanged. With the first flag true, the second
// one decides the state: true gives AutoState, false gives FixedState. Both flags false also give
// FixedState.
TEST(DisplaySettings, PointSizeAndPointStateFollowTheirRules)
{
    DisplaySettings s(0.0, 0.0);
    RecordingViewManager views;
    s.setViewManager(&views);
    s.setGeneralOptions_Init({1}, 0, false, false, 5, 2.0);
    s.setGeneralOptions_Init({2}, -4, true, true, 5, 2.0);
    s.setGeneralOptions_Init({3}, 250, true, false, 5, 2.0);
    EXPECT_EQ(s.getGeneralPointSize(1), 1);
    EXPECT_EQ(s.getGeneralPointSize(2), 1);
    EXPECT_EQ(s.getGeneralPointSize(3), 250);
    EXPECT_EQ(s.getGeneralPointState(1), ViewportSettings::FixedState);
    EXPECT_EQ(s.getGeneralPointState(2), ViewportSettings::AutoState);
    EXPECT_EQ(s.getGeneralPointState(3), ViewportSettings::FixedState);
}

// In four of the cases red and blue are 255 minus the primary's and green is 255: (240, 240, 240)
// gives 255 - 240 = 15, hence (15, 255, 15). The mid-tone (130, 200, 200) departs from this: its
// inverse has red 125 and blue 55, yet pure green is expected.
TEST(DisplaySettings, SecondaryTrajectoryColourContrastsWithThePrimary)
{
    struct Case {
        QColor primary, secondary;
    };
    const Case cases[] = {{QColor(255, 255, 255), QColor(0, 255, 0)},
                          {QColor(240, 240, 240), QColor(15, 255, 15)},
                          {QColor(255, 0, 0), QColor(0, 255, 255)},
                          {QColor(130, 200, 200), QColor(0, 255, 0)},
                          {QColor(0, 0, 0), QColor(255, 255, 255)}};
    DisplaySettings s(0.0, 0.0);
    RecordingViewManager views;
    s.setViewManager(&views);
    for (const Case& c : cases) {
        s.trajectorySettingsSet_Init({2}, 1, c.primary, false);
        EXPECT_EQ(s.getTrajectorySecondaryColor(2), c.secondary) << c.primary.name().toStdString();
    }
}

// The float table is indexed by class number, four floats each, and covers classes 0 to 32. Its
// size getter counts the entries added, not the quadruples, so the duplicate and the out-of-range
// entry are included in the 4.
TEST(DisplaySettings, ClassFloatTableHoldsOneQuadruplePerClassNumber)
{
    DisplaySettings s(0.0, 0.0);
    RecordingViewManager views;
    s.setViewManager(&views);
    EXPECT_TRUE(s.getClassColors().isNull());

    // This is a reference to the live table, so entries added through it show up in the next
    // getClassColors call.
    auto& table = s.getClassColorEntries();
    table.Add(classificationColorEntry("ground", 2, rgb8(255, 0, 51), true));
    table.Add(classificationColorEntry("black", 5, rgb8(0, 0, 0), true));
    // For a repeated class number the first entry wins: class 2 keeps (255, 0, 51), and 51 / 255
    // gives the 0.2 checked below.
    table.Add(classificationColorEntry("ground again", 2, rgb8(9, 9, 9), true));
    // Class 40 lies past the last quadruple and must leave no trace in the table.
    table.Add(classificationColorEntry("beyond", 40, rgb8(9, 9, 9), true));
    const QSharedPointer<float> f = s.getClassColors();
    ASSERT_FALSE(f.isNull());
    EXPECT_EQ(s.getClassColorsSize(), 4);
    for (int n = 0; n < 33; ++n) {
        const float* q = f.data() + 4 * n;
        if (n == 2) {
            EXPECT_FLOAT_EQ(q[0], 1.0f);
            EXPECT_FLOAT_EQ(q[1], 0.0f);
            EXPECT_FLOAT_EQ(q[2], 0.2f);
            EXPECT_FLOAT_EQ(q[3], 1.0f);
        } else if (n == 5) {
            // Alpha is what separates a listed black class from an unlisted one, whose four floats
            // are all zero.
            EXPECT_THAT(std::vector<float>(q, q + 4), ElementsAre(0.f, 0.f, 0.f, 1.f));
        } else {
            EXPECT_THAT(std::vector<float>(q, q + 4), ElementsAre(0.f, 0.f, 0.f, 0.f)) << n;
        }
    }
}

// Alphas 0 and 10 both come out as 1.0. Unlike the class table, this one is packed by entry
// position, so three entries fill exactly twelve floats.
TEST(DisplaySettings, ElevationFloatTableIsOpaqueWhateverTheEntriesAlpha)
{
    DisplaySettings s(0.0, 0.0);
    RecordingViewManager views;
    s.setViewManager(&views);
    EXPECT_TRUE(s.getElevationColors().isNull());
    s.setElevationEntries(palette({{"a", rgba8(255, 0, 0, 0)}, {"b", rgba8(0, 255, 0, 10)},
                                   {"c", rgba8(0, 0, 255, 255)}}));
    const QSharedPointer<float> f = s.getElevationColors();
    ASSERT_FALSE(f.isNull());
    EXPECT_EQ(s.getElevationColorsSize(), 3);
    EXPECT_THAT(std::vector<float>(f.data(), f.data() + 12),
                ElementsAre(1.f, 0.f, 0.f, 1.f, 0.f, 1.f, 0.f, 1.f, 0.f, 0.f, 1.f, 1.f));
}

// Only name and colour are taken from the palette. The class number is the position, alpha 0
// becomes 255, and the helper's hidden flag and 7.0 are replaced by visible and 0.0.
TEST(DisplaySettings, ClassTableFromAPaletteNumbersTheEntriesByPosition)
{
    DisplaySettings s(0.0, 0.0);
    RecordingViewManager views;
    s.setViewManager(&views);
    s.setClassEntries(palette({{"A", rgba8(1, 2, 3, 0)}, {"B", rgba8(4, 5, 6)}, {"C", rgba8(7, 8, 9)}}));
    const auto& t = s.getClassColorEntries();
    ASSERT_EQ(t.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(t.data()[i].getClass(), i);
    EXPECT_EQ(t.data()[1].getName(), "B");
    EXPECT_EQ(t.data()[0].getRGBA(), rgba8(1, 2, 3, 255));
    EXPECT_EQ(t.data()[0].getValue(), 0.0);
    EXPECT_TRUE(t.data()[0].getVisible());
    EXPECT_EQ(t.getClassIdFromName("C"), 2);
}

TEST(DisplaySettings, ElevationUpdateRedrawsOnlyListedViewsThatShowElevationOrMix)
{
    DisplaySettings s(0.0, 0.0);
    RecordingViewManager views;
    s.setViewManager(&views);
    // View 2 shows RGB itself and has the mix only on its models, so it tests the second number of
    // the pair on its own.
    views.views = {{1, {kElevation, kNone}}, {2, {kRgb, kMix}}, {3, {kMix, kNone}}, {4, {kRgb, kNone}}};

    s.elevationSettingsSet_Update({3}, "ignored.cls", true, 100.0, 50.0);
    EXPECT_THAT(views.calls, ElementsAre("render 3 1"));
    EXPECT_EQ(s.getElevationStartSpin(3), 100.0);
    EXPECT_TRUE(s.hasElevationSmoothColor(3));
    // View 1 shows elevation but was not in the list, so it is neither redrawn nor changed.
    EXPECT_EQ(s.getElevationStartSpin(1), 1.0);

    views.calls.clear();
    s.elevationSettingsSet_Update({2, 4, 9}, "", false, 1.0, 2.0);
    EXPECT_THAT(views.calls, ElementsAre("render 2 1", "updateModels", "repaint"))
        << "a model showing the mix is recoloured; view 4 shows RGB; view 9 does not exist";
    EXPECT_EQ(s.getElevationRangeSpin(9), 2.0) << "a slot gives an unknown id its record";
}

// Each slot redraws the listed views that show its own mode or the mix, since the mix is blended
// from all of these values. Mode 4 is the one the intensity slot answers to.
TEST(DisplaySettings, IntensityClassesAndMixUpdatesFollowTheirModes)
{
    DisplaySettings s(0.0, 0.0);
    RecordingViewManager views;
    s.setViewManager(&views);
    views.views = {{1, {kClass, kNone}}, {2, {kMix, kNone}}, {3, {4, kNone}}};

    s.intensitySettingsSet_Update({1, 2, 3}, 5.0, 6.0, SRGBA(1, 2, 3, 4), SRGBA(5, 6, 7, 8));
    EXPECT_THAT(views.calls, ElementsAre("render 2 1", "render 3 1"));
    EXPECT_EQ(s.getIntensityMaxColor(3), SRGBA(5, 6, 7, 8));

    views.calls.clear();
    s.classesSettingsSet_Update({1, 2, 3}, "x.cls");
    EXPECT_THAT(views.calls, ElementsAre("render 1 1", "render 2 1"));

    views.calls.clear();
    // View 1 is not rendered singly because it shows classes. The model update, the full render
    // and the repaint still follow, although no view here has a model mode.
    s.mixSettingsSet_Update({1, 2}, 10, 20, 30, 40);
    EXPECT_THAT(views.calls, ElementsAre("render 2 1", "updateModels", "renderAll 1", "repaint"));
    // The four numbers are RGB, intensity, elevation and classification in that order, and view 1
    // gets them despite showing another mode.
    EXPECT_EQ(s.getMixIntensity(1), 20);
    EXPECT_EQ(s.getMixElevation(2), 30);
}

TEST(DisplaySettings, InitSlotsStoreWithoutRedrawAndUpdateSlotsAskTheirRedraw)
{
    DisplaySettings s(0.0, 0.0);
    RecordingViewManager views;
    s.setViewManager(&views);
    s.trajectorySettingsSet_Init({1}, 4, QColor(1, 2, 3, 40), true);
    s.photoPlacemarksSettingsSet_Init({1}, 6, QColor(7, 8, 9, 10));
    s.mixSettingsSet_Init({1}, 1, 2, 3, 4);
    s.setGeneralOptions_Init({1}, 3, true, false, 7, 0.5);
    EXPECT_TRUE(views.calls.isEmpty());
    // The alpha of 10 is dropped: a placemark colour is stored opaque.
    EXPECT_EQ(s.getPhotoPlacemarksColor(1), SRGBA(7, 8, 9, 255));

    QSignalSpy trajectories(&s, &DisplaySettings::trajectorySettingsChanged);
    QSignalSpy placemarks(&s, &DisplaySettings::photoPlacemarksSettingsChanged);
    s.trajectorySettingsSet_Update({1}, 4, QColor(1, 2, 3), true);
    EXPECT_EQ(trajectories.size(), 1);
    s.photoPlacemarksSettingsSet_Update({1}, 6, QColor(7, 8, 9));
    EXPECT_EQ(placemarks.size(), 1);
    // A placemark update must not also emit the trajectory signal, so this count stays at 1.
    EXPECT_EQ(trajectories.size(), 1);
    s.setGeneralOptions({1}, 3, true, false, 7, 0.5);
    s.setUpdatePointSize_Update({1, 2}, 9);
    s.setCurrentyMode({2, 3}, dmIntensity);
    s.setIntensityEntries(colorEntries());
    s.readNewViewCreationInfo(5, 1);
    // The recorder is not cleared between the slots, so this is one running list and an extra or
    // reordered redraw in any of them breaks it. View 3 is named only in the setCurrentyMode call.
    EXPECT_THAT(views.calls, ElementsAre("renderAll 1", "repaint", "renderAll 1", "render 2 1",
                                         "render 3 1", "updateModels", "renderAll 1", "renderAll 1"));
    EXPECT_EQ(s.getGeneralPointSize(2), 9);
}

TEST(DisplaySettings, ARedrawWithoutAViewManagerIsAnErrorThatNamesTheSlot)
{
    DisplaySettings s(0.0, 0.0);
    // std::invalid_argument is a std::logic_error too, so the text is needed to tell this failure
    // from the one for a bad viewport id.
    EXPECT_THAT([&] { s.setUpdatePointSize_Update({1}, 2); },
                ThrowsMessage<std::logic_error>(HasSubstr("DisplaySettings::setViewManager")));
    EXPECT_EQ(s.getGeneralPointSize(1), 2) << "the value is stored before the redraw is asked";
}

TEST(DisplaySettings, PointSizeStepTravelsAsItsBitPatternAndChangesNothing)
{
    DisplaySettings s(0.0, 0.0);
    RecordingViewManager views;
    s.setViewManager(&views);
    QSignalSpy steps(&s, &DisplaySettings::publishPointsizeUpdate);
    s.setUpdatePointSize(2, -5);
    ASSERT_EQ(steps.size(), 1);
    // The signal carries an unsigned number: -5 becomes 2^32 - 5 = 4294967291, and a receiver has
    // to convert it back to a signed int to get the step.
    EXPECT_EQ(steps[0][0].toUInt(), 4294967291u);
    EXPECT_EQ(s.getGeneralPointSize(2), 1);
}

// The first argument of readNewViewCreationInfo is the new view, the second its parent. Everything
// checked here comes from the parent except the trajectory change flag.
TEST(DisplaySettings, NewViewCopiesItsParentButKeepsItsTrajectoryChangeFlag)
{
    DisplaySettings s(0.0, 0.0);
    RecordingViewManager views;
    s.setViewManager(&views);
    s.setCurrentyMode({1}, dmHipsometric);
    s.elevationSettingsSet_Update({1}, "", true, 11.0, 22.0);
    s.intensitySettingsSet_Update({1}, 3.0, 4.0, SRGBA(1, 1, 1, 1), SRGBA(2, 2, 2, 2));
    s.mixSettingsSet_Init({1}, 5, 6, 7, 8);
    s.setGeneralOptions_Init({1}, 9, true, true, 10, 0.25);
    s.trajectorySettingsSet_Init({1}, 11, QColor(12, 13, 14), false);
    s.photoPlacemarksSettingsSet_Init({1}, 15, QColor(16, 17, 18));
    // View 3 gets true where the parent has false, so a copied flag would show. Its weight 1 and
    // black colour must give way to the parent's 11 and (12, 13, 14).
    s.trajectorySettingsSet_Init({3}, 1, QColor(0, 0, 0), true);

    s.readNewViewCreationInfo(3, 1);

    ViewportSettings parent, child;
    ASSERT_TRUE(s.viewportRecord(1, parent));
    ASSERT_TRUE(s.viewportRecord(3, child));
    EXPECT_EQ(child.mode, dmHipsometric);
    EXPECT_EQ(child.m_elevation.m_StartSpinValue, 11.0);
    EXPECT_TRUE(child.m_elevation.m_SmoothColorsSwitch);
    EXPECT_EQ(child.m_intensity.m_maxColor, SRGBA(2, 2, 2, 2));
    EXPECT_EQ(child.m_mix.m_ClassificationValue, 8);
    EXPECT_EQ(child.m_general.m_modelDetail, 0.25);
    EXPECT_TRUE(child.m_general.m_generalFixedState);
    EXPECT_EQ(child.m_trayjectories.m_ButtonColor, SRGBA(12, 13, 14, 255));
    EXPECT_EQ(child.m_trayjectories.m_WeightValue, 11);
    EXPECT_TRUE(child.m_trayjectories.m_TrajectoryChangeColor);
    EXPECT_EQ(child.m_placemarks.m_WeightValue, 15);

    s.readNewViewCreationInfo(8, 7);
    // getMixRgb throws for an unknown id, so a returned 0 proves that the record now exists.
    EXPECT_EQ(s.getMixRgb(7), 0) << "both records are created when absent";
    EXPECT_EQ(s.getMixRgb(8), 0);
}

TEST(DisplaySettings, ClassVisibilityIsKeptAsGiven)
{
    DisplaySettings s(0.0, 0.0);
    RecordingViewManager views;
    s.setViewManager(&views);
    EXPECT_EQ(s.getClassVisibility().first, 0);
    // Despite its name this call is the setter; it replaces the number and the class set together.
    s.getClassVisibilityUpdate(qMakePair(2, QSet<quint16>{1, 7}));
    EXPECT_EQ(s.getClassVisibility().first, 2);
    EXPECT_EQ(s.getClassVisibility().second, (QSet<quint16>{1, 7}));
}

TEST(DisplaySettings, GetInstanceIsOneSharedObject)
{
    const auto a = DisplaySettings::getInstance();
    const auto b = DisplaySettings::getInstance();
    EXPECT_EQ(a.data(), b.data());
    // Reads an initial value of the shared object, so this holds only while nothing else in the
    // test program changes view 4 on that instance. The other tests build their own objects.
    EXPECT_EQ(a->getElevationStartSpin(4), 1.0);
}

TEST(DisplaySettings, FeedThreadsNeverSeeAHalfReplacedTable)
{
    DisplaySettings s(0.0, 0.0);
    RecordingViewManager views;
    s.setViewManager(&views);
    // One grey for all entries makes a torn table visible: any two quadruples of the same table
    // must agree, 0.0 for dark and 1.0 for light.
    const auto uniform = [](int n, int grey) {
        colorEntries p;
        for (int i = 0; i < n; ++i)
            p.Add(colorEntry(QString::number(i), rgba8(grey, grey, grey), true));
        return p;
    };
    const colorEntries dark = uniform(20, 0);
    const colorEntries light = uniform(33, 255);
    // Both tables are filled before the thread starts, because an empty one yields a null pointer
    // and the feed loop dereferences the class table at once.
    s.setClassEntries(dark);
    s.setElevationEntries(dark);

    std::atomic<bool> stop{false};
    std::atomic<int> mixed{0};
    std::atomic<int> reads{0};
    std::thread feed([&] {
        while (!stop.load()) {
            // Holding the shared pointer keeps this table alive while the main thread installs the
            // next one.
            const QSharedPointer<float> classes = s.getClassColors();
            const QSharedPointer<float> heights = s.getElevationColors();
            // The size is fetched by a separate call and may already belong to a newer table, so
            // it is only checked to be 20 or 33 and never matched with the pointer.
            const int n = s.getElevationColorsSize();
            // A table is all dark (20 classes) or all light (33): never a mix of the two.
            const float first = classes.data()[0];
            // Stops at 20 because both palettes fill those classes; beyond them the dark table is
            // zero anyway.
            for (int c = 0; c < 20; ++c)
                if (classes.data()[4 * c] != first)
                    ++mixed;
            if (heights && (n != 20 && n != 33))
                ++mixed;
            // Reads the viewport records while the main thread writes them through
            // mixSettingsSet_Init.
            s.getMixRgb(1);
            ++reads;
        }
    });
    // The table setters trace every call; keep the test's output readable.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    // Continues past 2000 rounds until the reader has made 100 passes, so a thread that starts
    // late still overlaps with the replacements.
    for (int i = 0; i < 2000 || reads.load() < 100; ++i) {
        s.setClassEntries(i % 2 ? dark : light);
        s.setElevationEntries(i % 2 ? dark : light);
        s.mixSettingsSet_Init({1, 2, 3, 4}, i, i, i, i);
    }
    stop = true;
    // The join has to precede the final check and the end of the scope: the thread uses s and the
    // counters by reference, and destroying a joinable std::thread terminates the program.
    feed.join();
    qInstallMessageHandler(previous);
    EXPECT_EQ(mixed.load(), 0);
}
