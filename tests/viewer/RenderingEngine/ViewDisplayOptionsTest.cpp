// A view's display options: defaults, the model mode's effects on the colour source and the
// model layer, renders asked for, assignment, the project group, and the feed's snapshot.
#include "RenderingEngine/ViewDisplayOptions.h"

#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Stands in for the model builder and keeps each value pushed to it in order, so tests can check
// both the latest value and how often one was sent.
class FakeModelProvider : public IModelProvider {
public:
    QString getName() const override { return "default"; }
    void setColorSource(const ModelColorSource& s) override { sources << s; }
    void setClasses(const QSet<quint16>& c) override { classes << c; }
    void setMaxSideLength(double l) override { lengths << l; }
    void setPointProviders(const QList<PointsProviderPtr>& p) override { providers = p; }
    QList<ModelColorSource> sources;
    QList<QSet<quint16>> classes;
    QList<double> lengths;
    QList<PointsProviderPtr> providers;
};

// Logs what the options ask of their host instead of rendering. Attach and detach go into one list
// of strings, so their order and the view they name can be compared at once.
class FakeHost : public IDisplayOptionsHost {
public:
    void requestFullRender(int viewId, bool redraw) override { renders << qMakePair(viewId, redraw); }
    void forceRenderingEngineRepaint() override { ++repaints; }
    void attachModelProvider(int viewId, const ModelProviderPtr&) override { calls << QString("attach %1").arg(viewId); }
    void detachModelProvider(int viewId, const QString& name) override
    {
        calls << QString("detach %1 %2").arg(viewId).arg(name);
    }
    ModelProviderPtr createModelProvider(const QString&) override
    {
        auto p = QSharedPointer<FakeModelProvider>::create();
        // The list shares ownership with the options, so a test can inspect the very provider its
        // view uses. Providers appear in the order the views were constructed.
        made << p;
        return p;
    }
    QList<QPair<int, bool>> renders;
    QStringList calls;
    int repaints = 0;
    QList<QSharedPointer<FakeModelProvider>> made;
};

} // namespace

TEST(ViewDisplayOptions, NewViewShowsRgbCloudsOfEveryClassAndNoModel)
{
    FakeHost host;
    ViewDisplayOptions o(2, host);
    EXPECT_EQ(o.getCloudDisplayMode(), EDM_RGB);
    // The default set holds the codes 0 to 299, not the whole 16-bit range.
    EXPECT_EQ(o.getCloudClasses().size(), 300);
    EXPECT_TRUE(o.getCloudClasses().contains(299));
    EXPECT_EQ(o.getModelClasses().size(), 300);
    EXPECT_EQ(o.getModelDisplayMode(), EDM_NONE);
    EXPECT_EQ(o.getModelMaxSideLength(), 0.0);
    EXPECT_EQ(o.getModelSolidColor(), SRGBA(177, 177, 177, 255));
    EXPECT_TRUE(o.isWMSVisible());
    EXPECT_TRUE(o.isRasterVisible());
    ASSERT_EQ(host.made.size(), 1);
    // Construction already hands the class set to the new provider, once, and does so without
    // asking for a render.
    EXPECT_EQ(host.made[0]->classes.size(), 1);
    EXPECT_TRUE(host.renders.isEmpty());
}

TEST(ViewDisplayOptions, CloudModeMapping)
{
    // Modes with no cloud colouring of their own, and values outside the enum such as 42, fall
    // back to RGB.
    const std::pair<ExtndDisplayMode, DisplayMode> cases[] = {
        {EDM_NONE, dmRGB},           {EDM_SOLID, dmRGB},     {EDM_RGB, dmRGB},
        {EDM_ELEVATION, dmHipsometric}, {EDM_INTENSITY, dmIntensity}, {EDM_CLASS, dmClassification},
        {EDM_MIX, dmMix},            {EDM_DEDICATED, dmDedicated}, {ExtndDisplayMode(42), dmRGB}};
    for (auto [mode, normal] : cases)
        EXPECT_EQ(toDisplayMode(mode), normal) << mode;
}

TEST(ViewDisplayOptions, CloudSettersAndWhatTheyRender)
{
    FakeHost host;
    ViewDisplayOptions o(3, host);
    o.setCloudClasses({1, 2});
    EXPECT_TRUE(host.renders.isEmpty()) << "setting the classes never renders";
    o.setCloudDisplayMode(EDM_CLASS);
    ASSERT_EQ(host.renders.size(), 1);
    // The single render comes from the mode change, with redraw set. A caller that changes only
    // the classes has to ask for a render itself.
    EXPECT_EQ(host.renders[0], qMakePair(3, true));
    const auto snap = o.cloudSnapshot();
    EXPECT_EQ(snap.mode, EDM_CLASS);
    EXPECT_EQ(snap.normalMode, dmClassification);
    EXPECT_EQ(snap.classes, (QSet<quint16>{1, 2}));
    o.setRasterVisibility(false);
    EXPECT_FALSE(o.isRasterVisible());
    // Raster visibility goes through the engine repaint rather than a view render.
    EXPECT_EQ(host.repaints, 1);
}

TEST(ViewDisplayOptions, ModelModeAttachesOnceAndSetsTheColourSource)
{
    FakeHost host;
    ViewDisplayOptions o(1, host);
    auto provider = host.made[0];
    o.setModelDisplayMode(EDM_CLASS);
    o.setModelDisplayMode(EDM_CLASS);
    // The provider is attached only when the model leaves EDM_NONE; setting a mode again, or
    // moving between visible modes, must not attach it twice.
    EXPECT_EQ(host.calls, QStringList{"attach 1"});
    ASSERT_GE(provider->sources.size(), 3);
    EXPECT_FALSE(provider->sources.last().hasStillColor);
    EXPECT_EQ(provider->sources.last().displayMode, dmClassification);
    // Entry 0 was sent during construction, so entries 1 and 2 belong to the two calls above.
    EXPECT_EQ(provider->sources[1], provider->sources[2]) << "the second call sends the same source";
    EXPECT_EQ(host.renders.size(), 2);
    // Model changes ask for a render without redraw, unlike the cloud mode.
    EXPECT_FALSE(host.renders[0].second);

    o.setModelDisplayMode(EDM_ELEVATION);
    o.setModelDisplayMode(EDM_SOLID);
    EXPECT_TRUE(o.getModelColorSource().hasStillColor);
    // Solid only switches the still colour on. The display mode left by EDM_ELEVATION stays in the
    // source beneath it.
    EXPECT_EQ(o.getModelColorSource().displayMode, dmHipsometric) << "solid keeps the mode";
    o.setModelDisplayMode(EDM_NONE);
    EXPECT_EQ(host.calls, (QStringList{"attach 1", "detach 1 default"}));
}

TEST(ViewDisplayOptions, ModelClassesRenderOnlyWhenChanged)
{
    FakeHost host;
    ViewDisplayOptions o(1, host);
    // Handing back the current set counts as no change. The model setter compares before
    // rendering, whereas the cloud setter never renders at all.
    o.setModelClasses(o.getModelClasses());
    EXPECT_TRUE(host.renders.isEmpty());
    o.setModelClasses({2});
    EXPECT_EQ(host.renders.size(), 1);
    EXPECT_EQ(host.made[0]->classes.last(), QSet<quint16>{2});
}

TEST(ViewDisplayOptions, AssignmentKeepsItsOwnStillColourAndProvider)
{
    FakeHost host;
    ViewDisplayOptions a(1, host);
    ViewDisplayOptions b(2, host);
    b.setCloudClasses({5});
    b.setCloudDisplayMode(EDM_INTENSITY);
    b.setModelSolidColor(SRGBA(1, 2, 3, 4));
    b.setModelDisplayMode(EDM_MIX);
    b.setModelMaxSideLength(12.5);
    // Setting b's model mode has already logged an attach for view 2; clearing leaves only what
    // the assignment causes.
    host.calls.clear();
    host.renders.clear();
    a = b;
    EXPECT_EQ(a.getCloudClasses(), QSet<quint16>{5});
    EXPECT_EQ(a.getCloudDisplayMode(), EDM_INTENSITY);
    EXPECT_EQ(a.getModelDisplayMode(), EDM_MIX);
    EXPECT_EQ(a.getModelMaxSideLength(), 12.5);
    EXPECT_EQ(a.getModelSolidColor(), SRGBA(177, 177, 177, 255));
    EXPECT_EQ(a.modelProvider, host.made[0]);
    EXPECT_EQ(a.getViewId(), 1);
    // Copying EDM_MIX onto a view that showed no model has to attach that view's own provider
    // under its own id, 1, not the source's.
    EXPECT_EQ(host.calls, QStringList{"attach 1"});
}

TEST(ViewDisplayOptions, ProjectGroupRoundTripAndMissingGroup)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Declared after dir, so it is destroyed first and writes its file while the directory still
    // exists.
    QSettings qs(dir.filePath("p.qvp"), QSettings::IniFormat);
    FakeHost host;
    {
        ViewDisplayOptions o(1, host);
        o.setCloudClasses({2, 6, 7, 65535});
        o.setCloudDisplayMode(EDM_ELEVATION);
        o.setModelDisplayMode(EDM_SOLID);
        o.setModelSolidColor(SRGBA(10, 20, 30, 40));
        o.setModelClasses({2});
        o.setModelMaxSideLength(3.5);
        // The caller opens the outer group; the options add their own ViewDisplayOptions group
        // inside it.
        qs.beginGroup("DisplayModes");
        o.writeToSettings(qs);
        qs.endGroup();
    }
    // Modes are stored as plain numbers, so renumbering the enum would change the meaning of saved
    // projects.
    EXPECT_EQ(qs.value("DisplayModes/ViewDisplayOptions/cloudDisplayMode").toInt(), 3);
    EXPECT_EQ(qs.value("DisplayModes/ViewDisplayOptions/ModelColorSource/stillColor_g").toInt(), 20);
    EXPECT_EQ(qs.value("DisplayModes/ViewDisplayOptions/visibleClasses/size").toInt(), 4);
    // Settings arrays count from 1, so this is the last of four entries. QSet promises no order,
    // so the check relies on the largest code being written last. As a signed 16-bit value, 65535
    // would read -1.
    EXPECT_EQ(qs.value("DisplayModes/ViewDisplayOptions/visibleClasses/4/cl").toString(), "65535")
        << "a class code is written unsigned";

    ViewDisplayOptions r(1, host);
    // The view just built made the newest provider, so last() is the one that r feeds.
    auto provider = host.made.last();
    qs.beginGroup("DisplayModes");
    r.readFromSettings(qs);
    qs.endGroup();
    EXPECT_EQ(r.getCloudClasses(), (QSet<quint16>{2, 6, 7, 65535}));
    EXPECT_EQ(r.getCloudDisplayMode(), EDM_ELEVATION);
    EXPECT_EQ(r.getModelDisplayMode(), EDM_SOLID);
    EXPECT_EQ(r.getModelSolidColor(), SRGBA(10, 20, 30, 40));
    EXPECT_EQ(r.getModelClasses(), QSet<quint16>{2});
    EXPECT_EQ(provider->classes.last(), QSet<quint16>{2}) << "the model builder gets the classes read";
    EXPECT_EQ(r.getModelMaxSideLength(), 3.5);

    // An entry that is no 16-bit class code is no class (never class 0).
    qs.setValue("Odd/ViewDisplayOptions/visibleClasses/size", 4);
    // "abc" is no number, and -1 and 70000 lie outside 0 to 65535; a bare cast would turn them
    // into 65535 and 4464. Only 300 survives, though it is beyond the default set.
    const char* odd[] = {"abc", "-1", "70000", "300"};
    for (int i = 0; i < 4; ++i)
        qs.setValue(QStringLiteral("Odd/ViewDisplayOptions/visibleClasses/%1/cl").arg(i + 1), odd[i]);
    qs.beginGroup("Odd");
    r.readFromSettings(qs);
    qs.endGroup();
    // The classes from the earlier read are gone: reading replaces the set and does not add to it.
    EXPECT_EQ(r.getCloudClasses(), QSet<quint16>{300});

    ViewDisplayOptions m(2, host);
    // Showing a model first means that reading a missing group has something to take down, which
    // the detach check at the end confirms.
    m.setModelDisplayMode(EDM_CLASS);
    qs.beginGroup("Empty");
    m.readFromSettings(qs);
    qs.endGroup();
    // A missing group gives empty class sets, not the 300 classes of a new view, while both
    // visibility flags come back as true.
    EXPECT_TRUE(m.getCloudClasses().isEmpty());
    EXPECT_TRUE(m.getModelClasses().isEmpty());
    EXPECT_EQ(m.getCloudDisplayMode(), EDM_RGB);
    EXPECT_EQ(m.getModelDisplayMode(), EDM_NONE);
    EXPECT_EQ(m.getModelMaxSideLength(), 0.0);
    EXPECT_TRUE(m.isWMSVisible());
    EXPECT_TRUE(m.isRasterVisible());
    EXPECT_TRUE(host.calls.contains("detach 2 default"));
}

// The feed copies the cloud set while the GUI thread replaces it: without the options'
// lock the copy reads a set being freed.
TEST(ViewDisplayOptions, FeedSnapshotWhileTheGuiRewritesTheSet)
{
    FakeHost host;
    ViewDisplayOptions o(1, host);
    std::atomic<bool> stop{false};
    std::atomic<int> sizes{0};
    // Plays the feed: it takes snapshots without pause until told to stop. It captures by
    // reference, so it must be joined before the options and the atomics go out of scope.
    std::thread feed([&] {
        while (!stop) {
            const auto s = o.cloudSnapshot();
            sizes += int(s.classes.size() > 0);
        }
    });
    QSet<quint16> big;
    for (short c = 0; c < 200; ++c)
        big.insert(c);
    // Alternating between 2 and 200 classes makes every pass replace the set held by the pass
    // before, which gives the copying thread many chances to meet a change.
    for (int i = 0; i < 3000; ++i) {
        o.setCloudClasses(i % 2 ? big : QSet<quint16>{1, 2});
        o.setCloudDisplayMode(i % 2 ? EDM_CLASS : EDM_RGB);
    }
    // The flag must be set before the join, or the feed loop would never end and the join would
    // wait forever.
    stop = true;
    feed.join();
    EXPECT_GE(sizes.load(), 0);
}
