// Reading an SBET file of generated records (a drive at 10 m/s sampled at 200 Hz): the
// reader (records parsed, projected in blocks, thinned and cut into tracks) against a plain
// loop that reads the file at once and projects every record in one proj_trans_generic call.
// Usage: bench_sbet_read [records] (2 000 000 by default).
#include "Missions/Trajectory.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <proj.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

double secondsSince(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

void writeDrive(const QString& path, long records)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        std::exit(1);
    constexpr double kDegree = M_PI / 180;
    std::vector<char> record(136);
    for (long i = 0; i < records; ++i) {
        // 0.05 m a record eastward at 49.65 N (1 degree of longitude is about 72 km there).
        const double values[17] = {345600 + i * 0.005, 49.65 * kDegree, (15.0 + i * 0.05 / 72000.0) * kDegree,
                                   100, 10, 0, 0, 0, 0, 1.57, 0, 0, 0, 0, 0, 0, 0};
        for (int v = 0; v < 17; ++v)
            qToLittleEndian(values[v], record.data() + 8 * v);
        f.write(record.data(), 136);
    }
}

// The baseline: the whole file read, every record's position projected in one call.
double plainLoop(const QString& path, long& projected)
{
    const auto t = std::chrono::steady_clock::now();
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QByteArray bytes = f.readAll();
    const long n = long(bytes.size() / 136);
    std::vector<double> lon(static_cast<size_t>(n));
    std::vector<double> lat(static_cast<size_t>(n));
    for (long i = 0; i < n; ++i) {
        const char* p = bytes.constData() + i * 136;
        lat[size_t(i)] = qFromLittleEndian<double>(p + 8) * 180 / M_PI;
        lon[size_t(i)] = qFromLittleEndian<double>(p + 16) * 180 / M_PI;
    }
    PJ_CONTEXT* ctx = proj_context_create();
    PJ* raw = proj_create_crs_to_crs(ctx, "EPSG:4326", "+proj=utm +zone=33 +datum=WGS84 +units=m +no_defs +type=crs",
                                     nullptr);
    PJ* op = proj_normalize_for_visualization(ctx, raw);
    proj_trans_generic(op, PJ_FWD, lon.data(), sizeof(double), size_t(n), lat.data(), sizeof(double), size_t(n),
                       nullptr, 0, 0, nullptr, 0, 0);
    projected = 0;
    for (long i = 0; i < n; ++i)
        projected += std::isfinite(lon[size_t(i)]) ? 1 : 0;
    proj_destroy(op);
    proj_destroy(raw);
    proj_context_destroy(ctx);
    return secondsSince(t);
}

} // namespace

int main(int argc, char** argv)
{
    const long records = argc > 1 ? std::atol(argv[1]) : 2000000;
    QTemporaryDir dir;
    const QString path = dir.filePath("drive.out");
    writeDrive(path, records);

    long projected = 0;
    double baseline = plainLoop(path, projected);
    baseline = std::min(baseline, plainLoop(path, projected));

    double reader = 1e30;
    int points = 0;
    size_t tracks = 0;
    for (int run = 0; run < 2; ++run) {
        TrajectoryReadOptions options;
        options.targetSystem = QStringLiteral("+proj=utm +zone=33 +datum=WGS84 +units=m +no_defs");
        TrajectoryReadReport report;
        sbetTrajectory t;
        const auto start = std::chrono::steady_clock::now();
        t.readFromSbetFile(path, options, report);
        reader = std::min(reader, secondsSince(start));
        points = t.getSize();
        tracks = t.trLines.size();
    }
    std::printf("sbet read: %.2f M records/s, %d points kept in %zu track(s) (plain read and one "
                "proj_trans_generic: %.2f M records/s, %ld projected; %.0f %%)\n",
                records / reader / 1e6, points, tracks, records / baseline / 1e6, projected, 100.0 * baseline / reader);
    return 0;
}
