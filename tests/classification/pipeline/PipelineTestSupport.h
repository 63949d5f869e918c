#pragma once

// Small point sets for the pipeline tests, and a context that prints nothing unless asked.

#include "pipeline/Classification_GPU_Data.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace pipelinetest {

// The tests drive the CPU back end's settings (free memory, launch limits), so they run on it
// even where a GPU is present.
inline const bool kCpuBackEnd = (setenv("QUILLANT_BACKEND", "cpu", 1), true);

inline CF_Point point(double x, double y, double z, int cls = 1, int last = 1)
{
    CF_Point p;
    p.x = x;
    p.y = y;
    p.z = z;
    p.class_idx = cls;
    p.is_last = last;
    return p;
}

// A mask of 255 entries admitting every class, or only the listed ones.
inline std::vector<int> maskAll()
{
    return std::vector<int>(255, 1);
}
inline std::vector<int> maskOnly(std::initializer_list<int> classes)
{
    std::vector<int> m(255, 0);
    for (int c : classes)
        m[c] = 1;
    return m;
}
inline std::vector<int> maskExcept(std::initializer_list<int> classes)
{
    std::vector<int> m(255, 1);
    for (int c : classes)
        m[c] = 0;
    return m;
}

// A context at message level 0 with the points loaded (not yet decomposed).
inline std::unique_ptr<Classification_GPU_Data> quietContext(const std::vector<CF_Point>& points)
{
    testing::internal::CaptureStdout();
    auto ctx = std::make_unique<Classification_GPU_Data>();
    ctx->set_message_level(0);
    testing::internal::GetCapturedStdout();
    ctx->load_points(points.data(), static_cast<int>(points.size()));
    return ctx;
}

// Runs `work` and returns what it printed.
template <class F>
std::string printed(F&& work)
{
    testing::internal::CaptureStdout();
    try {
        work();
    } catch (...) {
        testing::internal::GetCapturedStdout();
        throw;
    }
    return testing::internal::GetCapturedStdout();
}

inline void setMask(Classification_GPU_Data& ctx, const std::vector<int>& mask)
{
    ctx.set_input_classes(mask.data(), static_cast<int>(mask.size()));
}

// A regular grid of points on the plane z = a x + b y + c.
inline std::vector<CF_Point> plane(double width, double depth, double spacing, double a = 0.0, double b = 0.0,
                                   double c = 0.0, int cls = 1)
{
    std::vector<CF_Point> pts;
    for (double x = 0.0; x <= width + 1e-9; x += spacing)
        for (double y = 0.0; y <= depth + 1e-9; y += spacing)
            pts.push_back(point(x, y, a * x + b * y + c, cls));
    return pts;
}

} // namespace pipelinetest
