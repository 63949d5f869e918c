// The one reading of text point files (TextPointFile), as the viewer's conversion, the
// converter and the density map take them: points per second over a generated survey of
// "x y z intensity red green blue" lines (line feeds, then carriage return and line feed),
// beside a baseline measured in the same run (the file's line feeds counted by memchr, the
// least any reader does). Given two converter programs, also the programs side by side as a
// user runs them, taking turns: text to LAS and text to cache, medians of the runs (goal: the
// new one within 1.1 times the baseline's time).
//   bench_text_point_file [points=5000000] [directory=temporary] [Cindrel] [baseline Cindrel] [runs=5]
#include "BenchMeasures.h"
#include "pointread/TextPointFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace benchmeasures;

namespace {

bool writeSurvey(const QString& path, qint64 points, const char* lineEnd)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    std::mt19937 random(5);
    std::uniform_int_distribution<int> cm(0, 99999), colour(0, 255), intensity(0, 4000);
    std::string chunk;
    char line[160];
    for (qint64 i = 0; i < points; ++i) {
        const int n = std::snprintf(line, sizeof line, "%d.%02d %d.%02d %d.%02d %d %d %d %d%s",
                                    512000 + int(i % 1000), cm(random) % 100, 5400000 + int(i / 1000 % 1000),
                                    cm(random) % 100, 100 + cm(random) % 50, cm(random) % 100, intensity(random),
                                    colour(random), colour(random), colour(random), lineEnd);
        chunk.append(line, std::size_t(n));
        if (chunk.size() > (1u << 20)) {
            file.write(chunk.data(), qint64(chunk.size()));
            chunk.clear();
        }
    }
    file.write(chunk.data(), qint64(chunk.size()));
    return file.error() == QFileDevice::NoError;
}

// Lines per second of a pass that only finds the line feeds.
double baselineLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0.0;
    QElapsedTimer t;
    t.start();
    std::vector<char> buffer(1 << 20);
    qint64 lines = 0;
    for (qint64 got; (got = file.read(buffer.data(), qint64(buffer.size()))) > 0;)
        for (const char* p = buffer.data();
             (p = static_cast<const char*>(std::memchr(p, '\n', std::size_t(buffer.data() + got - p)))); ++p)
            ++lines;
    return double(lines) / (double(t.nsecsElapsed()) / 1e9);
}

void readPass(const char* what, const QString& path)
{
    const double baseline = baselineLines(path);
    std::vector<double> seconds;
    qint64 points = 0;
    for (int run = 0; run < 3; ++run) {
        resetPeakMemory();
        QElapsedTimer t;
        t.start();
        TextPointFile file(path);
        if (file.open() != TextPointFile::Opened::Points) {
            std::printf("%s: %s\n", what, qPrintable(file.errorText()));
            return;
        }
        TextPointLine::SValues v;
        double sum = 0.0;
        points = 0;
        while (file.next(v)) {
            sum += v.z;
            ++points;
        }
        seconds.push_back(double(t.nsecsElapsed()) / 1e9);
        if (sum == 0.0)
            std::printf("(no heights)\n");
    }
    const double s = median(seconds);
    std::printf("%-22s %.2f M points/s, %.2f s for %lld points, peak memory %.0f MB (line feeds alone: %.2f M "
                "lines/s, %.0f %%)\n",
                what, double(points) / s / 1e6, s, static_cast<long long>(points), peakMemoryMB(), baseline / 1e6,
                100.0 * double(points) / s / baseline);
    std::fflush(stdout);
}

void programs(const QString& input, const QString& dir, const std::string& program, const std::string& baseline,
              int runs)
{
    for (const char* suffix : {"las", "cache"}) {
        std::vector<double> ours, theirs;
        bool ok = true;
        for (int run = 0; run < runs; ++run) {
            for (int turn = 0; turn < 2; ++turn) {
                const bool mine = (run + turn) % 2 == 0;
                const QString out = dir + QStringLiteral("/out%1.%2").arg(mine ? "new" : "old").arg(suffix);
                QFile::remove(out);
                QDir(dir + "/out" + (mine ? "new" : "old")).removeRecursively();
                settleDisk();
                const ProgramRun r = runQuietly({mine ? program : baseline, "-i", input.toStdString(), "-o",
                                                 out.toStdString()});
                ok = ok && r.ok;
                (mine ? ours : theirs).push_back(r.seconds);
            }
        }
        const double a = median(ours), b = median(theirs);
        std::printf("text to %-5s %.2f s, baseline program %.2f s: %.2fx%s (load %.1f)\n", suffix, a, b, a / b,
                    ok ? "" : " (a run failed)", loadAverage());
        std::fflush(stdout);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const qint64 points = argc > 1 ? std::atoll(argv[1]) : 5000000;
    QTemporaryDir scratch;
    const QString dir = argc > 2 ? QString::fromLocal8Bit(argv[2]) : scratch.path();
    const QString lf = dir + "/survey.xyz", crlf = dir + "/survey-crlf.xyz";
    if (!writeSurvey(lf, points, "\n") || !writeSurvey(crlf, points, "\r\n")) {
        std::printf("cannot write the surveys in %s\n", qPrintable(dir));
        return 1;
    }
    readPass("line feeds:", lf);
    readPass("carriage returns too:", crlf);
    if (argc > 4)
        programs(lf, dir, argv[3], argv[4], argc > 5 ? std::atoi(argv[5]) : 5);
    return 0;
}
