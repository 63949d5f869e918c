// What a declared coordinate system costs a conversion: the Cindrel program, from its start to
// its exit, converting a tile of 25,408 points to LAS, once for a tile that declares its system
// (EPSG 2180 in GeoTIFF keys and in a WKT record, as most deliveries do), once for the same
// tile without, once for one that declares it in WKT only (whose keys the output gets from
// its EPSG code), and once for a merge of two tiles that declare it in the two forms apart (keys
// alone beside WKT alone, which are compared as systems). Goal: a tile with a system converts
// in at most 1.5 times the tile without. With a baseline program (an earlier Cindrel), its
// figures for the same tiles side by side, the two taking turns.
//   bench_cindrel_system [rounds=15] [baseline Cindrel] [directory=temporary]
//                        a directory given keeps the tiles there, to time or profile by hand.
#include "cindrel/lasSystemRecords.h"
#include "cindrel/lasWriteWorker.h"
#include "las/LasWriter.h"

#include "BenchMeasures.h"
#include "BenchScratch.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kTilePoints = 25408;

const char kWkt2180[] =
    "PROJCS[\"ETRF2000-PL / CS92\",GEOGCS[\"ETRF2000-PL\",DATUM[\"ETRF2000_Poland\",SPHEROID[\"GRS 1980\",6378137,"
    "298.257222101,AUTHORITY[\"EPSG\",\"7019\"]],AUTHORITY[\"EPSG\",\"1305\"]],PRIMEM[\"Greenwich\",0,AUTHORITY["
    "\"EPSG\",\"8901\"]],UNIT[\"degree\",0.0174532925199433,AUTHORITY[\"EPSG\",\"9122\"]],AUTHORITY[\"EPSG\",\"9702\"]"
    "],PROJECTION[\"Transverse_Mercator\"],PARAMETER[\"latitude_of_origin\",0],PARAMETER[\"central_meridian\",19],"
    "PARAMETER[\"scale_factor\",0.9993],PARAMETER[\"false_easting\",500000],PARAMETER[\"false_northing\",-5300000],"
    "UNIT[\"metre\",1,AUTHORITY[\"EPSG\",\"9001\"]],AUTHORITY[\"EPSG\",\"2180\"]]";

std::vector<LasVlr> wktRecord()
{
    const std::string wkt = kWkt2180;
    std::vector<std::uint8_t> text(wkt.begin(), wkt.end());
    text.push_back(0);
    return {LasVlr::make(LasRecordIds::kProjectionUser, LasRecordIds::kOgcWkt, "OGC WKT", std::move(text))};
}

// An airborne-like tile near (640000, 480000) in EPSG 2180, at 1 cm, with the given records.
void writeTile(const QString& path, double x0, std::vector<LasVlr> records)
{
    std::vector<LasPoint> points(kTilePoints);
    for (int i = 0; i < kTilePoints; ++i) {
        LasPoint& p = points[std::size_t(i)];
        p.x = x0 + (i % 160) * 0.63;
        p.y = 480000.0 + (i / 160) * 0.63;
        p.z = 120.0 + (i * 7 % 1300) * 0.01;
        p.intensity = std::uint16_t(i % 900);
        p.classification = std::uint8_t(i % 3 == 0 ? 2 : 1);
        p.returnNumber = 1;
        p.numberOfReturns = 1;
        p.gpsTime = 3.1e8 + i * 1e-4;
    }
    LasScaling scaling{{0.01, 0.01, 0.01}, {600000.0, 400000.0, 0.0}};
    LasWriter writer(QFile::encodeName(path).toStdString(), LasWriter::newHeader(2, 3, scaling), std::move(records));
    writer.writePoints(points.data(), points.size());
    writer.close();
}

// The median wall and processor seconds of `rounds` runs of `program` over `inputs` into LAS.
struct Figure {
    double seconds = 0;
    double cpu = 0;
    bool ok = true;
};

Figure run(const std::string& program, const std::vector<QString>& inputs, const QString& output)
{
    std::vector<std::string> argv{program, "-i"};
    for (const QString& in : inputs)
        argv.push_back(QFile::encodeName(in).toStdString());
    argv.push_back("-o");
    argv.push_back(QFile::encodeName(output).toStdString());
    const benchmeasures::ProgramRun r = benchmeasures::runQuietly(argv);
    QFile::remove(output);
    return {r.seconds, r.cpuSeconds, r.ok};
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    const QString baseline = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    const auto scratch = benchScratch(argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString(), "cindrel-system-XXXXXX");
    scratch->setAutoRemove(argc <= 3);
    const QString dir = scratch->path();

    std::vector<LasVlr> both = lasSystemRecords::geoKeyRecords(2180, false);
    for (LasVlr& v : wktRecord())
        both.push_back(std::move(v));
    writeTile(dir + "/plain.las", 640000.0, {});
    writeTile(dir + "/system.las", 640000.0, both);
    writeTile(dir + "/keys.las", 640000.0, lasSystemRecords::geoKeyRecords(2180, false));
    writeTile(dir + "/wkt.las", 640110.0, wktRecord());

    struct Case {
        const char* name;
        std::vector<QString> inputs;
    };
    const Case cases[] = {
        {"tile without a system", {dir + "/plain.las"}},
        {"tile with EPSG 2180 in keys and WKT", {dir + "/system.las"}},
        {"tile with EPSG 2180 in WKT only", {dir + "/wkt.las"}},
        {"merge of keys-2180 beside WKT-2180", {dir + "/keys.las", dir + "/wkt.las"}},
    };
    std::vector<std::string> programs{QFile::encodeName(QCoreApplication::applicationDirPath() + "/Cindrel").toStdString()};
    if (!baseline.isEmpty())
        programs.push_back(QFile::encodeName(baseline).toStdString());

    const double loadBefore = benchmeasures::loadAverage();
    // figures[case][program]: every round runs each case by each program in turn.
    std::vector<std::vector<std::vector<Figure>>> figures(std::size(cases), std::vector<std::vector<Figure>>(programs.size()));
    for (int r = 0; r < rounds; ++r)
        for (std::size_t c = 0; c < std::size(cases); ++c)
            for (std::size_t p = 0; p < programs.size(); ++p)
                figures[c][p].push_back(run(programs[p], cases[c].inputs, dir + "/out.las"));

    std::printf("LAS to LAS, %d points a tile, Cindrel from start to exit, median of %d (load %.1f-%.1f)\n", kTilePoints,
                rounds, loadBefore, benchmeasures::loadAverage());
    std::printf("%-40s %22s", "", "this build");
    if (programs.size() > 1)
        std::printf(" %22s", "baseline");
    std::printf("\n");
    std::vector<double> plain(programs.size(), 0.0);
    for (std::size_t c = 0; c < std::size(cases); ++c) {
        std::printf("%-40s", cases[c].name);
        for (std::size_t p = 0; p < programs.size(); ++p) {
            std::vector<double> wall, cpu;
            bool ok = true;
            for (const Figure& f : figures[c][p]) {
                wall.push_back(f.seconds);
                cpu.push_back(f.cpu);
                ok = ok && f.ok;
            }
            const double w = benchmeasures::median(wall);
            if (c == 0)
                plain[p] = w;
            char cell[64];
            std::snprintf(cell, sizeof cell, "%.3f s (%.2fx)%s", w, plain[p] > 0 ? w / plain[p] : 0.0,
                          ok ? "" : " FAILED");
            std::printf(" %22s", cell);
        }
        std::printf("\n");
    }
    std::printf("(the factor is against the tile without a system by the same program; goal: at most 1.5x)\n");
    if (!baseline.isEmpty())
        std::printf("baseline: %s\n", qPrintable(QFileInfo(baseline).absoluteFilePath()));
    return 0;
}
