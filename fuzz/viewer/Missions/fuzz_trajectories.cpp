// SBET and TRJ trajectory files on any bytes (the first byte picks the format): whatever a
// file claims, only the records it holds are read, and no kept point has a time or position
// this system cannot hold.
#include "Missions/Trajectory.h"
#include "support/FuzzInput.h"
#include "support/QtFuzzSetup.h"

#include <cstdlib>

namespace {

template <class Lines> void checkKept(const Lines& lines, std::size_t size)
{
    std::size_t kept = 0;
    for (const auto& line : lines)
        for (const auto& r : line.trajectory) {
            ++kept;
            if (!isUsableRecord(r.getGpsTime(), r.getX(), r.getY(), r.getZ()))
                std::abort();
        }
    // A record is 64 (TRJ) or 136 (SBET) bytes.
    if (kept > size / 64)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vxfuzz::setUpQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    TrajectoryReadOptions options;
    options.targetSystem = QStringLiteral("EPSG:32633");
    TrajectoryReadReport report;
    if (data[0] % 2 == 0) {
        const std::string& path = vxfuzz::writeInput(data + 1, size - 1, "input.out");
        sbetTrajectory t;
        t.readFromSbetFile(QString::fromStdString(path), options, report);
        checkKept(t.trLines, size);
    } else {
        const std::string& path = vxfuzz::writeInput(data + 1, size - 1, "input.trj");
        trjTrajectory t;
        t.readFromTrjFile(QString::fromStdString(path), options, report);
        checkKept(t.trLines, size);
    }
    if (report.hasFirstPoint && !isUsableRecord(0, report.firstPoint.getX(), report.firstPoint.getY(), 0))
        std::abort();
    return 0;
}
