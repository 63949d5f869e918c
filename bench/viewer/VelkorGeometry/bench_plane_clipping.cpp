// Speed of the clipping primitives the rendering feed and the cube providers run: the
// per-point test of float coordinates against a plane set, and the per-cube box test.
// Usage: bench_plane_clipping [millions of points, default 20]
#include "VelkorGeometry/GeometricProc.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The baseline: the same box as plain float comparisons, what a hand-written loop would do.
std::size_t countInsideRaw(const std::vector<float>& xyz, const SDoubleBBox& b)
{
    const float x0 = float(b.m_XMin), x1 = float(b.m_XMax), y0 = float(b.m_YMin), y1 = float(b.m_YMax),
                z0 = float(b.m_ZMin), z1 = float(b.m_ZMax);
    std::size_t inside = 0;
    for (std::size_t i = 0; i + 2 < xyz.size(); i += 3) {
        const float* p = &xyz[i];
        inside += p[0] >= x0 && p[0] <= x1 && p[1] >= y0 && p[1] <= y1 && p[2] >= z0 && p[2] <= z1;
    }
    return inside;
}

std::size_t countInsidePlanes(const std::vector<float>& xyz, const Planes& planes)
{
    std::size_t inside = 0;
    for (std::size_t i = 0; i + 2 < xyz.size(); i += 3)
        inside += GeometricProc::PointInsidePlanes(&xyz[i], planes);
    return inside;
}

} // namespace

int main(int argc, char** argv)
{
    const long millions = argc > 1 ? std::max(1L, std::atol(argv[1])) : 20;
    const std::size_t points = std::size_t(millions) * 1000000;

    std::mt19937 rng(42);
    std::uniform_real_distribution<float> coord(-500.0f, 500.0f);
    std::vector<float> xyz(points * 3);
    for (float& v : xyz)
        v = coord(rng);

    const SDoubleBBox clip{-200, -300, -100, 250, 150, 400};
    Planes planes;
    GeometricProc::GetBBoxPlanes(clip, planes);

    auto start = Clock::now();
    const std::size_t rawInside = countInsideRaw(xyz, clip);
    const double rawSeconds = secondsSince(start);

    start = Clock::now();
    const std::size_t planeInside = countInsidePlanes(xyz, planes);
    const double planeSeconds = secondsSince(start);

    std::printf("point clipping (6 planes): %.1f M pts/s (raw float box test: %.1f M pts/s, %.0f %%)%s\n",
                double(points) / planeSeconds / 1e6, double(points) / rawSeconds / 1e6,
                100.0 * rawSeconds / planeSeconds,
                rawInside == planeInside ? "" : "  MISMATCH");

    // Cube culling: a grid of 100 m cubes against an oblique frustum.
    Planes frustum;
    GeometricProc::GetFrustumPlanes(CVector3d(1, 0.2, 0), CVector3d(0.1, -0.3, 1), CVector3d(0, 0, 800),
                                    -0.5, 0.5, -0.4, 0.4, 1, frustum);
    std::vector<SDoubleBBox> cubes;
    for (int i = -20; i < 20; ++i)
        for (int j = -20; j < 20; ++j)
            for (int k = -5; k < 5; ++k)
                cubes.push_back(SDoubleBBox{i * 100.0, j * 100.0, k * 100.0, i * 100.0 + 100, j * 100.0 + 100,
                                            k * 100.0 + 100});
    const int rounds = int(std::max(1L, millions / 4));
    std::size_t counts[3] = {0, 0, 0};
    start = Clock::now();
    for (int r = 0; r < rounds; ++r)
        for (const SDoubleBBox& cube : cubes)
            ++counts[GeometricProc::IsBBoxInsidePlanes(cube, frustum)];
    const double cubeSeconds = secondsSince(start);
    std::printf("cube culling (5 planes): %.1f M cubes/s (%zu inside, %zu partial, %zu outside per round)\n",
                double(cubes.size()) * rounds / cubeSeconds / 1e6, counts[0] / rounds, counts[1] / rounds,
                counts[2] / rounds);
    return 0;
}
