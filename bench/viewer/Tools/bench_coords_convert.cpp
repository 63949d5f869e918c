// Speed of coordinate conversions through the coordinate-system service, next to PROJ
// called directly on the same systems in the same run.
//   bench_coords_convert [points]   (default 1000000)
// The converter program converts one point at a time (coordsToExternal per point); the
// viewer converts arrays (the table forms).
#include "Tools/CoordsysInfo.h"

#include <QCoreApplication>

#include <proj.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

double seconds(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double rawProjPointsPerSecond(const std::vector<double>& xyz, size_t n)
{
    PJ_CONTEXT* ctx = proj_context_create();
    PJ* raw = proj_create_crs_to_crs(ctx, "EPSG:2180", "EPSG:4326", nullptr);
    PJ* op = proj_normalize_for_visualization(ctx, raw);
    std::vector<double> x(n), y(n);
    for (size_t i = 0; i < n; ++i) {
        x[i] = xyz[3 * i];
        y[i] = xyz[3 * i + 1];
    }
    const auto start = std::chrono::steady_clock::now();
    proj_trans_generic(op, PJ_FWD, x.data(), sizeof(double), n, y.data(), sizeof(double), n,
                       nullptr, 0, 0, nullptr, 0, 0);
    const double rate = n / seconds(start);
    proj_destroy(op);
    proj_destroy(raw);
    proj_context_destroy(ctx);
    return rate;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const size_t n = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
    CoordsysInfo info;
    if (!info.Initialize() || !info.SetActive(2180)) {
        std::fprintf(stderr, "bench_coords_convert: the EPSG tables are not usable\n");
        return 1;
    }
    std::vector<double> xyz(3 * n);
    for (size_t i = 0; i < n; ++i) {
        xyz[3 * i] = 600000.0 + double(i % 1000);
        xyz[3 * i + 1] = 480000.0 + double(i / 1000 % 1000);
        xyz[3 * i + 2] = 100.0;
    }

    auto start = std::chrono::steady_clock::now();
    size_t converted = 0;
    for (size_t i = 0; i < n; ++i) {
        double x = 0, y = 0;
        converted += info.coordsToExternal(xyz[3 * i], xyz[3 * i + 1], 4326, &x, &y);
    }
    const double pointRate = converted / seconds(start);

    std::vector<double> out(3 * n);
    start = std::chrono::steady_clock::now();
    const bool tableOk = info.coordsToExternalTable(xyz.data(), int(n), 4326, false, out.data());
    const double tableRate = tableOk ? n / seconds(start) : 0.0;

    const double rawRate = rawProjPointsPerSecond(xyz, n);
    std::printf("coordsToExternal per point 2180->4326: %.2f M pts/s (raw proj_trans_generic: "
                "%.2f M pts/s, %.0f %%)\n",
                pointRate / 1e6, rawRate / 1e6, 100.0 * pointRate / rawRate);
    std::printf("coordsToExternalTable 2180->4326: %.2f M pts/s (raw proj_trans_generic: "
                "%.2f M pts/s, %.0f %%)\n",
                tableRate / 1e6, rawRate / 1e6, 100.0 * tableRate / rawRate);
    return converted == n && tableOk ? 0 : 1;
}
