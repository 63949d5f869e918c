/*
 * Checks how the graphics card probe turns driver answers into memory size, buffer capacities,
 * version flags and text lines. Most tests swap the OpenGL driver for a scripted one and the
 * message box for a recorder, then set the answers, let CheckParams read them and compare the
 * getters. SetBuffersSize comes after CheckParams, because the capacities follow from the memory
 * found there. The last test runs the same calls against a real context and is skipped where none
 * can be made.
 */
#include "GpuInfo/GraphicCardInfo.h"

#include "support/RecordingNotifier.h"

#include <QGuiApplication>
#include <QMap>
#include <QOffscreenSurface>
#include <QOpenGLContext>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

using ::testing::ElementsAre;

namespace {

// Answers as the driver it stands in for: strings, and integer queries by name.
class FakeDriver : public IGLDriverQueries {
public:
    QString vendorText = "Mesa";
    QString extensionText = "GL_ARB_vertex_buffer_object GL_EXT_x";
    QString versionText = "2.1 Fake";
    QMap<unsigned int, std::vector<int>> answers;
    QList<unsigned int> asked;

    QString loaderVersion() override { return "fake loader"; }
    QString vendor() override { return vendorText; }
    QString renderer() override { return "FakeRenderer"; }
    QString version() override { return versionText; }
    QString shadingLanguageVersion() override { return "1.20"; }
    QString extensions() override { return extensionText; }
    // A name without an entry returns false and leaves the caller's values untouched, as a driver
    // that does not know the query. An answer shorter than count fills just the first values and
    // still returns true.
    bool getIntegers(unsigned int name, int* values, int count) override
    {
        asked << name;
        if (!answers.contains(name))
            return false;
        const std::vector<int>& a = answers[name];
        // Bounded by both sizes, so it neither writes past the caller's array nor reads past the
        // scripted answer.
        for (int i = 0; i < count && i < int(a.size()); ++i)
            values[i] = a[std::size_t(i)];
        return true;
    }
};

struct Probe {
    GraphicCardInfo info;
    // The test keeps its own pointer to the driver that info uses, so a test can still change the
    // answers after construction, as long as it does so before CheckParams.
    std::shared_ptr<FakeDriver> driver = std::make_shared<FakeDriver>();
    RecordingNotifier notifier;

    Probe()
    {
        info.setDriverQueries(driver);
        // info is given the address of a member, so a Probe has to stay where it was built.
        info.setNotifier(&notifier);
    }
};

struct MemoryCase {
    // Becomes the last part of the generated test's name, so it must be unique and hold only
    // letters, digits or underscores.
    const char* name;
    const char* vendor;
    int atiKb;  // -1: the driver does not know the query
    int nvxKb;  // -1: likewise
    int expectedKb;
    int expectedGpuCapacity;
};

class DriverMemory : public ::testing::TestWithParam<MemoryCase> {};

} // namespace

TEST_P(DriverMemory, ComesFromTheVendorsQueryAndSizesTheBuffers)
{
    const MemoryCase& c = GetParam();
    Probe p;
    p.driver->vendorText = c.vendor;
    // Zero would count as an answer; a negative figure registers nothing, so getIntegers returns
    // false. The expected size is the first of the four values, and 1, 2 and 3 match no row's
    // expectation, so reading a wrong element fails.
    if (c.atiKb >= 0)
        p.driver->answers[GLQuery::VboFreeMemoryAti] = {c.atiKb, 1, 2, 3};
    if (c.nvxKb >= 0)
        p.driver->answers[GLQuery::GpuMemoryDedicatedVidmemNvx] = {c.nvxKb};

    p.info.CheckParams();
    // Without this call the GPU and vector capacities would stay at their initial 300000, which no
    // row expects.
    p.info.SetBuffersSize();

    EXPECT_EQ(p.info.GetMemorySize(), c.expectedKb);
    EXPECT_EQ(p.info.GetGPUPreviewCapacity(), c.expectedGpuCapacity);
    EXPECT_EQ(p.info.GetVectorCapacity(), c.expectedGpuCapacity);
    EXPECT_EQ(p.info.GetCPUPreviewCapacity(), 200000);
    EXPECT_EQ(p.info.GetRenderingCapacity(), 200000);
    // Whole megabytes, rounded down: 2097152 KB gives 2048 MB, while 512 KB gives 0 MB although it
    // still raises the GPU capacity to 500000.
    EXPECT_EQ(p.info.GetTextInfo(false).at(6),
              QStringLiteral("Computed memory: %1 MB").arg(c.expectedKb / 1024));
}

// The vendor is matched by substring in either letter case, so "Corporation" contains "ati" and
// both Intel and NVIDIA get the ATI query. Intel with 512 and 9999 ends at 512, as the NVX figure
// is not for it; NVIDIA takes the larger of the two, 4000 from 4000 and 3000, or 3000 from 1000
// and 3000. Any memory above zero in these rows gives 500000, and none gives 200000.
INSTANTIATE_TEST_SUITE_P(
    All, DriverMemory,
    ::testing::Values(
        MemoryCase{"OtherVendorAsksNothing", "Mesa", 1000, 2000, 0, 200000},
        MemoryCase{"NvidiaTwoGigabytes", "NVIDIA Corporation", -1, 2097152, 2097152, 500000},
        MemoryCase{"NvidiaUnanswered", "NVIDIA Corporation", -1, -1, 0, 200000},
        MemoryCase{"AtiFreePool", "ATI Technologies Inc.", 1048576, -1, 1048576, 500000},
        MemoryCase{"AtiLetterCase", "ati", 4096, -1, 4096, 500000},
        MemoryCase{"AtiInsideAWord", "Intel Corporation", 512, 9999, 512, 500000},
        MemoryCase{"NvidiaVendorAlsoMatchesAti", "NVIDIA Corporation", 4000, 3000, 4000, 500000},
        MemoryCase{"NvxLargerThanAti", "NVIDIA Corporation", 1000, 3000, 3000, 500000}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(GraphicCardInfo, StartsWithItsInitialCapacitiesAndUnknownDriver)
{
    GraphicCardInfo info;
    EXPECT_EQ(info.GetCPUPreviewCapacity(), 200000);
    // Differs from both results of SetBuffersSize, 200000 and 500000, so a capacity of 300000
    // shows that it has not run.
    EXPECT_EQ(info.GetGPUPreviewCapacity(), 300000);
    EXPECT_EQ(info.GetVectorCapacity(), 300000);
    EXPECT_EQ(info.GetRenderingCapacity(), 200000);
    EXPECT_EQ(info.GetMemorySize(), 0);
    EXPECT_EQ(info.getVendor(), "unknown");
    EXPECT_EQ(info.getVersionFlags(), GraphicCardInfo::OpenGL_Version_None);
}

TEST(GraphicCardInfo, ExtensionCountsOnlyAsAWholeName)
{
    const QString name = "GL_ARB_vertex_buffer_object";
    EXPECT_FALSE(GraphicCardInfo::hasExtension("GL_A GL_ARB_vertex_buffer_object_ext", name));
    // The search has to go on after the longer name that merely begins with the wanted one.
    EXPECT_TRUE(GraphicCardInfo::hasExtension("GL_A GL_ARB_vertex_buffer_object_ext "
                                              "GL_ARB_vertex_buffer_object", name));
    EXPECT_TRUE(GraphicCardInfo::hasExtension("GL_ARB_vertex_buffer_object GL_B", name));
    EXPECT_FALSE(GraphicCardInfo::hasExtension("XGL_ARB_vertex_buffer_object", name));
    // A plain substring search would find an empty name in any list, and also the two-name string
    // below.
    EXPECT_FALSE(GraphicCardInfo::hasExtension("GL_A GL_B", ""));
    EXPECT_FALSE(GraphicCardInfo::hasExtension("GL_A GL_B", "GL_A GL_B"));
}

TEST(GraphicCardInfo, CheckParamsRecordsTheDriversStrings)
{
    Probe p;
    p.driver->answers[GLQuery::MaxTextureSize] = {16384};
    EXPECT_FALSE(p.info.IsInitialized(false));
    p.info.CheckParams();
    EXPECT_TRUE(p.info.IsInitialized(true));
    EXPECT_TRUE(p.notifier.messages.isEmpty());
    EXPECT_EQ(p.info.getVendor(), "Mesa");
    EXPECT_EQ(p.info.getRenderer(), "FakeRenderer");
    EXPECT_EQ(p.info.getLoaderVersion(), "fake loader");
    EXPECT_TRUE(p.info.isVboSupported());
    EXPECT_EQ(p.info.getMaxTextureSize(), 16384);
    EXPECT_TRUE(p.info.getVersionFlags().testFlag(GraphicCardInfo::OpenGL_Version_2_1));
    EXPECT_FALSE(p.info.getVersionFlags().testFlag(GraphicCardInfo::OpenGL_Version_3_0));

    // A second Probe, since the first one's info already holds the strings of its driver.
    Probe silent;
    silent.driver->vendorText.clear();
    // One letter longer than the real name, so it must not count as VBO support.
    silent.driver->extensionText = "GL_ARB_vertex_buffer_objects";
    silent.info.CheckParams();
    EXPECT_EQ(silent.info.getVendor(), "unknown") << "an unanswered string keeps the default";
    EXPECT_FALSE(silent.info.isVboSupported());
    EXPECT_EQ(silent.info.getMaxTextureSize(), 0);
}

TEST(GraphicCardInfo, IsInitializedShowsTheErrorBoxOnlyWhenAsked)
{
    Probe p;
    EXPECT_FALSE(p.info.IsInitialized(false));
    EXPECT_TRUE(p.notifier.messages.isEmpty());
    EXPECT_FALSE(p.info.IsInitialized(true));
    // Exactly one entry, which also shows that the earlier call with false left nothing behind.
    EXPECT_THAT(p.notifier.messageTexts(), ElementsAre("Error|"));
    EXPECT_EQ(p.notifier.messages[0].kind, MessageKind::Critical);
}

TEST(GraphicCardInfo, ABoxWithoutANotifierIsAnErrorThatNamesTheSlot)
{
    GraphicCardInfo info;
    // Version 1.5 fails the requirement, so a box is due; with a sufficient version no notifier
    // would be needed and nothing would throw.
    info.setVersionFlagsSource([] { return GraphicCardInfo::versionFlagsFromString("1.5"); });
    EXPECT_FALSE(info.IsMinimumRequired(false));
    EXPECT_THAT([&] { info.IsMinimumRequired(true); },
                ::testing::ThrowsMessage<std::logic_error>(::testing::HasSubstr("GraphicCardInfo::setNotifier")));
}

TEST(GraphicCardInfo, TextInfoHasSevenOrFifteenLines)
{
    Probe p;
    p.driver->answers[GLQuery::MaxColorAttachments] = {8};
    p.driver->answers[GLQuery::MaxVertexAttribs] = {16};
    p.info.CheckParams();

    EXPECT_THAT(p.info.GetTextInfo(false),
                ElementsAre("Vendor: Mesa", "Renderer: FakeRenderer", "Version: 2.1 Fake",
                            "VBO supported: 1", "GLEW version: fake loader", "GLSL version: 1.20",
                            "Computed memory: 0 MB"));
    const QStringList detailed = p.info.GetTextInfo(true);
    ASSERT_EQ(detailed.size(), 15);
    // Skips the seven lines already compared above. Queries without a scripted answer print 0, and
    // the GPU capacities are still the initial ones because SetBuffersSize was not called.
    EXPECT_THAT(detailed.mid(7),
                ElementsAre("GL_MAX_COLOR_ATTACHMENTS: 8", "GL_MAX_VERTEX_UNIFORM_COMPONENTS: 0",
                            "GL_MAX_VERTEX_UNIFORM_VECTORS: 0", "GL_MAX_VERTEX_ATTRIBS: 16",
                            "Working in CPU mode", "CPU_PREVIEW_CAPACITY: 200000",
                            "GPU_PREVIEW_CAPACITY: 300000", "GPU_VECTOR_CAPACITY: 300000"));
    EXPECT_EQ(p.info.GetInfo(), 0);
}

TEST(GraphicCardInfo, VersionFlagsFromTheVersionString)
{
    using G = GraphicCardInfo;
    // Flags accumulate: a 4.5 driver also carries the 2.1 flag, so one flag test serves as "at
    // least 2.1".
    const auto has21 = [](const char* v) {
        return G::versionFlagsFromString(v).testFlag(G::OpenGL_Version_2_1);
    };
    EXPECT_TRUE(has21("2.1 Mesa 22.3.6"));
    EXPECT_TRUE(has21("4.5 (Compatibility Profile) Mesa 22.3.6"));
    EXPECT_TRUE(has21("3.3.0 NVIDIA 535.54"));
    EXPECT_FALSE(has21("2.0 Mesa"));
    EXPECT_FALSE(has21("1.5"));
    // The number 3.2 is above 2.1, but an ES version sets ES flags and not the desktop ones.
    EXPECT_FALSE(has21("OpenGL ES 3.2 Mesa 22.3.6"));
    EXPECT_FALSE(has21(""));
    EXPECT_TRUE(G::versionFlagsFromString("OpenGL ES 3.2").testFlag(G::OpenGL_ES_Version_2_0));
    EXPECT_TRUE(G::versionFlagsFromString("4.6").testFlag(G::OpenGL_Version_4_0));
}

TEST(GraphicCardInfo, MinimumRequirementIsOpenGL21AndTheBoxIsOptional)
{
    Probe p;
    // The replaced source supplies the flags, so this test needs no CheckParams.
    p.info.setVersionFlagsSource([] { return GraphicCardInfo::versionFlagsFromString("2.0"); });
    EXPECT_FALSE(p.info.IsMinimumRequired(false));
    EXPECT_TRUE(p.notifier.messages.isEmpty());
    EXPECT_FALSE(p.info.IsMinimumRequired(true));
    EXPECT_THAT(p.notifier.messageTexts(),
                ElementsAre("Error|Your graphics driver has to support at least OpenGL 2.1.\nTerminating."));

    // Drops the box recorded above, which would otherwise fail the final check for an empty list.
    p.notifier.clear();
    p.info.setVersionFlagsSource([] { return GraphicCardInfo::versionFlagsFromString("2.1"); });
    EXPECT_TRUE(p.info.IsMinimumRequired(true));
    EXPECT_TRUE(p.notifier.messages.isEmpty());
}

// The real driver through Qt's OpenGL classes (Mesa under xvfb in the test run).
TEST(GraphicCardInfoOnDriver, ProbesTheCurrentContext)
{
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!surface.isValid() || !context.create() || !context.makeCurrent(&surface))
        GTEST_SKIP() << "no OpenGL context can be created here (run under xvfb-run for this test)";

    GraphicCardInfo info;
    info.CheckParams();
    const QStringList text = info.GetTextInfo(true);
    // The probe and the text need the current context, so it is released only after both; the
    // checks below use what info has recorded.
    context.doneCurrent();

    EXPECT_TRUE(info.IsInitialized(false));
    EXPECT_NE(info.getVendor(), "unknown");
    EXPECT_NE(info.getVersion(), "unknown");
    EXPECT_GT(info.getMaxTextureSize(), 0);
    EXPECT_TRUE(info.getLoaderVersion().startsWith("Qt "));
    EXPECT_EQ(text.size(), 15);
    EXPECT_TRUE(info.IsMinimumRequired(false)) << info.getVersion().toStdString();
    info.SetBuffersSize();
    // Which of the two depends on whether this machine's driver reports its memory.
    EXPECT_TRUE(info.GetGPUPreviewCapacity() == 200000 || info.GetGPUPreviewCapacity() == 500000);
}
