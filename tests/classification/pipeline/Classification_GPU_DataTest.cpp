#include "pipeline/Classification_GPU_Data.h"

#include "PipelineTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace pipelinetest;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// Three points, all without normals and of class 1.
std::vector<CF_Point> triple()
{
    return {point(0, 0, 0), point(10, 20, 2), point(4, 6, 1)};
}

} // namespace

TEST(Classification_GPU_Data, StartsOnTheCpuBackEndWithTheDefaultSlotsAndSaysSo)
{
    std::unique_ptr<Classification_GPU_Data> ctx;
    const std::string out = printed([&] { ctx = std::make_unique<Classification_GPU_Data>(); });
    EXPECT_FALSE(ctx->is_using_gpu());
    EXPECT_THAT(out, HasSubstr("New Cuda device set : CPU (OpenMP"));
    EXPECT_THAT(out, HasSubstr("Pipeline back end: CPU, OpenMP (QUILLANT_BACKEND=cpu)"));
    EXPECT_EQ(ctx->get_message_level(), 4);
    EXPECT_FALSE(ctx->is_data_loaded());
    EXPECT_EQ(ctx->get_device_index(), 0);
    EXPECT_EQ(ctx->ground_class, 2);
    EXPECT_EQ(ctx->lowpoints_class, 8);
    EXPECT_EQ(ctx->order_class, 10);
    EXPECT_FLOAT_EQ(ctx->hindex_limit, 0.001f);
    EXPECT_EQ(ctx->grow_iterations, 50);
    EXPECT_FLOAT_EQ(ctx->lowveg_ratio, 0.5f);
}

TEST(Classification_GPU_Data, ClampsTheMessageLevelAndPrintsByIt)
{
    auto ctx = quietContext({});
    for (const auto& [in, out] : std::vector<std::pair<int, int>>{{-3, 0}, {9, 4}, {2, 2}}) {
        ctx->set_message_level(in);
        EXPECT_EQ(ctx->get_message_level(), out) << in;
    }
    ctx->set_message_level(2);
    EXPECT_EQ(printed([&] {
                  ctx->print_message("Shown", 7, 2);
                  ctx->print_message("Hidden", 7, 3);
                  ctx->print_message("Label", 1);
                  ctx->print_message("Value", 0.5, 0);
              }),
              "Shown 7\nLabel \nValue 0.5\n");
}

TEST(Classification_GPU_Data, KeepsTheDeviceWhenAskedForOneThatDoesNotExist)
{
    auto ctx = quietContext({});
    std::string name;
    const std::string out = printed([&] { name = ctx->set_cuda_device(1); });
    EXPECT_THAT(out, HasSubstr("WARNING! Cuda device unchanged! There is no device of index: 1"));
    EXPECT_EQ(name, ctx->get_backend_name());
    EXPECT_EQ(ctx->get_device_index(), 0);
}

TEST(Classification_GPU_Data, NullPointsUnloadAndADecompositionThenChangesNothing)
{
    auto ctx = quietContext(triple());
    ASSERT_TRUE(ctx->decompose_2d(1.0, 1.0));
    const auto before = ctx->get_grid();
    EXPECT_FALSE(ctx->load_points(nullptr, 3));
    EXPECT_FALSE(ctx->is_data_loaded());
    EXPECT_FALSE(ctx->decompose_2d(5.0, 5.0));
    EXPECT_EQ(ctx->get_grid().size_x, before.size_x);
    EXPECT_EQ(ctx->get_points_count(), 3);
}

TEST(Classification_GPU_Data, ReleaseBuffersTwiceLeavesEmptyCopiesAndKeepsGridAndSlots)
{
    auto ctx = quietContext(triple());
    ASSERT_TRUE(ctx->upload_and_decompose(1.0, 1.0, 1.0));
    ctx->sync_to_host();
    EXPECT_EQ(ctx->get_host_points_count(), 3);
    ctx->target_class = 42;
    const double sizeX = ctx->get_grid().size_x;
    ctx->release_buffers();
    ctx->release_buffers();
    EXPECT_TRUE(ctx->sync_to_host());
    EXPECT_EQ(ctx->get_host_points_count(), 0);
    EXPECT_EQ(ctx->get_host_groups_count(), 0);
    EXPECT_EQ(ctx->get_points_count(), 0);
    EXPECT_EQ(ctx->get_groups_count(), 0);
    EXPECT_TRUE(ctx->is_data_loaded());
    EXPECT_EQ(ctx->get_grid().size_x, sizeX);
    EXPECT_EQ(ctx->target_class, 42);
}

TEST(Classification_GPU_Data, UploadsAndDownloadsTheRecordsUnchanged)
{
    std::vector<CF_Point> pts = triple();
    pts[1].is_last = 0;
    pts[2].class_idx = 12;
    pts[2].hindex = 0.25f;
    auto ctx = quietContext(pts);
    ASSERT_TRUE(ctx->upload_and_decompose(3.0, 3.0, 3.0));
    ctx->sync_to_host();
    const auto back = ctx->get_points();
    ASSERT_EQ(back.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back[i].x, pts[i].x);
        EXPECT_EQ(back[i].z, pts[i].z);
        EXPECT_EQ(back[i].class_idx, pts[i].class_idx);
        EXPECT_EQ(back[i].is_last, pts[i].is_last);
        EXPECT_EQ(back[i].hindex, pts[i].hindex);
    }
}

// Once uploaded, the device holds the records: an operation's results stay there across
// regrids, and the host copy is brought up to date when read after a sync, not before.
TEST(Classification_GPU_Data, TheHostCopyFollowsTheDeviceWhenReadAfterASync)
{
    auto ctx = quietContext(triple());
    setMask(*ctx, maskExcept({}));
    ctx->target_class = 7;
    ASSERT_TRUE(ctx->decompose_2d(5.0, 5.0));
    ctx->sync_to_host();
    EXPECT_EQ(ctx->get_points()[0].class_idx, 1);
    ctx->find_low_points();   // no normals: every point becomes a low point
    EXPECT_EQ(ctx->get_points()[0].class_idx, 1) << "no sync since the last read";
    ctx->sync_to_host();
    EXPECT_EQ(ctx->get_points()[0].class_idx, 7);

    // An operation not copied back still reaches the next grid.
    ctx->target_class = 9;
    setMask(*ctx, maskOnly({7}));
    ctx->find_low_points();
    ASSERT_TRUE(ctx->decompose_2d(2.0, 2.0));
    ctx->sync_to_host();
    EXPECT_EQ(ctx->get_points()[2].class_idx, 9);
    EXPECT_EQ(ctx->get_host_groups_count(), ctx->get_groups_count());

    // Newly loaded records replace the device's at the next upload.
    std::vector<CF_Point> fresh = triple();
    fresh[1].class_idx = 4;
    ASSERT_TRUE(ctx->load_points(fresh.data(), 3));
    EXPECT_EQ(ctx->get_points()[1].class_idx, 4);
    ASSERT_TRUE(ctx->decompose_2d(5.0, 5.0));
    ctx->sync_to_host();
    EXPECT_EQ(ctx->get_points()[0].class_idx, 1);
    EXPECT_EQ(ctx->get_points()[1].class_idx, 4);
}

TEST(Classification_GPU_Data, AClassOutsideTheMaskNeverTakesPart)
{
    // Points without normals become low points when their class is admitted: 255 is beyond
    // the 255-entry mask, 7 is masked out.
    auto ctx = quietContext({point(0, 0, 0, 255), point(1, 0, 0, 7), point(2, 0, 0, 1)});
    ASSERT_TRUE(ctx->decompose_2d(5.0, 5.0));
    setMask(*ctx, maskExcept({7}));
    ctx->target_class = 7;
    ctx->find_low_points();
    ctx->sync_to_host();
    EXPECT_EQ(ctx->get_points()[0].class_idx, 255);
    EXPECT_EQ(ctx->get_points()[1].class_idx, 7);
    EXPECT_EQ(ctx->get_points()[2].class_idx, 7);
}

// The launch procedure: T threads per block and N / T + 1 blocks; a launch that asks for too
// many resources is repeated with half the threads.
TEST(Classification_GPU_Data, HalvesTheBlockSizeWhileTheLaunchAsksForTooManyResources)
{
    std::vector<CF_Point> pts(1000, point(0, 0, 0));
    for (int i = 0; i < 1000; ++i)
        pts[i].x = i * 0.01;
    auto ctx = quietContext(pts);
    ASSERT_TRUE(ctx->decompose_2d(1.0, 1.0));
    setMask(*ctx, maskAll());
    ctx->set_cpu_launch_thread_limit(300);
    ctx->set_message_level(3);
    ctx->target_class = 7;
    const std::string out = printed([&] { ctx->find_low_points(); });
    EXPECT_THAT(out, HasSubstr("BLOCKS:  1\nTHREADS:  1024\n"));
    EXPECT_THAT(out, HasSubstr("ERROR! CUDA returned code:  7\n"));
    EXPECT_THAT(out, HasSubstr("BLOCKS:  2\nTHREADS:  512\n"));
    EXPECT_THAT(out, HasSubstr("BLOCKS:  4\nTHREADS:  256\n"));
    EXPECT_THAT(out, Not(HasSubstr("THREADS:  128")));
    EXPECT_THAT(out, HasSubstr("FINISHED KERNEL EXECUTION"));
    ctx->sync_to_host();
    for (const CF_Point& p : ctx->get_points())
        ASSERT_EQ(p.class_idx, 7);
}

TEST(Classification_GPU_Data, StopsHalvingAtOneThreadAndReports)
{
    auto ctx = quietContext({point(0, 0, 0)});
    ASSERT_TRUE(ctx->decompose_2d(1.0, 1.0));
    setMask(*ctx, maskAll());
    ctx->set_cpu_launch_thread_limit(-1);
    ctx->set_message_level(3);
    std::string out;
    testing::internal::CaptureStdout();
    EXPECT_THAT([&] { ctx->find_low_points(); },
                ::testing::ThrowsMessage<std::runtime_error>(HasSubstr("k_findLowPoints asks for too many resources even at one thread per block")));
    out = testing::internal::GetCapturedStdout();
    EXPECT_THAT(out, HasSubstr("THREADS:  2\n"));
    EXPECT_THAT(out, HasSubstr("THREADS:  1\n"));
    EXPECT_THAT(out, Not(HasSubstr("THREADS:  0")));
    EXPECT_THAT(out, HasSubstr("ERROR! Kernel launch still asks for too many resources at one thread per block: k_findLowPoints"));
}

// A device error used to end the whole host process (after a shell "pause"); it is an
// exception with the device's text now, and the context stays usable.
TEST(Classification_GPU_Data, ADeviceErrorThrowsWithItsTextAndTheProcessGoesOn)
{
    auto ctx = quietContext({point(0, 0, 0)});
    ASSERT_TRUE(ctx->decompose_2d(1.0, 1.0));
    setMask(*ctx, maskAll());
    ctx->set_cpu_simulated_error(2, "out of memory");
    EXPECT_THAT([&] { ctx->find_low_points(); },
                ::testing::ThrowsMessage<std::runtime_error>(
                    HasSubstr("Classification_GPU_Data::check_cuda_error - CUDA error 2: out of memory")));
    ctx->find_low_points();
    EXPECT_EQ(ctx->check_cuda_error(), 0);
}
