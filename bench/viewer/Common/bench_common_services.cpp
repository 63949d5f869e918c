// Figures of the per-thread open-file pool and the log writer, each next to a baseline
// measured in the same run. Usage: bench_common_services [files] [requests] [log lines]
#include "Common/Logging.h"
#include "Common/TempFilePool.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

constexpr qint64 kFileSize = 64 * 1024;
constexpr qint64 kPortion = 4096;   // one read, about what a cube portion costs to fetch

double perSecond(qint64 count, qint64 nanoseconds)
{
    return nanoseconds > 0 ? double(count) * 1e9 / double(nanoseconds) : 0.0;
}

void benchPool(const QString& dir, int files, int requests)
{
    std::vector<QString> names;
    const QByteArray content(kFileSize, 'c');
    for (int i = 0; i < files; ++i) {
        names.push_back(dir + QStringLiteral("/cube_%1.bin").arg(i));
        QFile file(names.back());
        if (!file.open(QIODevice::WriteOnly)) {
            std::printf("cannot write %s\n", qPrintable(names.back()));
            return;
        }
        file.write(content);
    }
    std::vector<int> order(requests);
    std::vector<qint64> offsets(requests);
    QRandomGenerator random(7);
    for (int i = 0; i < requests; ++i) {
        order[i] = int(random.bounded(files));
        offsets[i] = random.bounded(int(kFileSize - kPortion));
    }
    QByteArray buffer(kPortion, 0);

    QElapsedTimer timer;
    timer.start();
    qint64 pooledBytes = 0;
    TempFilePool& pool = TempFilePool::getInstance();
    for (int i = 0; i < requests; ++i) {
        QFile& file = pool.getReadOnlyTempFile(names[order[i]]);
        file.seek(offsets[i]);
        pooledBytes += file.read(buffer.data(), kPortion);
    }
    const qint64 pooledNs = timer.nsecsElapsed();
    pool.closeAll();

    timer.restart();
    qint64 rawBytes = 0;
    for (int i = 0; i < requests; ++i) {
        QFile file(names[order[i]]);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        file.seek(offsets[i]);
        rawBytes += file.read(buffer.data(), kPortion);
    }
    const qint64 rawNs = timer.nsecsElapsed();

    const double pooled = perSecond(requests, pooledNs);
    const double raw = perSecond(requests, rawNs);
    std::printf("open-file pool: %.0f reads/s over %d files (open+read+close each time: %.0f reads/s, %.0f %%)%s\n",
                pooled, files, raw, raw > 0 ? 100.0 * pooled / raw : 0.0,
                pooledBytes == rawBytes ? "" : " [byte counts differ]");
}

void benchLog(const QString& dir, int lines)
{
    const QString logName = dir + QStringLiteral("/bench.log");
    const QByteArray message(80, 'm');

    logOn(logName);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < lines; ++i)
        qDebug("%s", message.constData());
    const qint64 logNs = timer.nsecsElapsed();
    logOff();

    QFile raw(dir + QStringLiteral("/raw.log"));
    if (!raw.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    const QByteArray line = formatLogLine(QtDebugMsg, QDateTime::currentDateTime(), message);
    timer.restart();
    for (int i = 0; i < lines; ++i) {
        raw.write(line);
        raw.flush();
    }
    const qint64 rawNs = timer.nsecsElapsed();

    const double logged = perSecond(lines, logNs);
    const double written = perSecond(lines, rawNs);
    std::printf("log writer: %.0f lines/s (write+flush of a ready line: %.0f lines/s, %.0f %%)\n",
                logged, written, written > 0 ? 100.0 * logged / written : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int files = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int requests = argc > 2 ? std::atoi(argv[2]) : 200000;
    const int lines = argc > 3 ? std::atoi(argv[3]) : 100000;
    if (files < 1 || requests < 1 || lines < 1) {
        std::printf("usage: %s [files] [requests] [log lines]\n", argv[0]);
        return 2;
    }
    std::printf("open files limit: %lld, pool bound: %d\n", TempFilePool::raiseOpenFilesLimit(),
                TempFilePool::maxOpenedFiles());
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    benchPool(dir.path(), files, requests);
    benchLog(dir.path(), lines);
    return 0;
}
