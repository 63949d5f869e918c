// A mission folder from one input: the bytes up to the first "\n====\n" are the mission file,
// up to the next the calibration file its cameras name, the rest the image list. Read as the
// load thread reads them: a reading ends, whatever the counts the files claim.
#include "Missions/Mission.h"
#include "support/FuzzInput.h"
#include "support/QtFuzzSetup.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdlib>

namespace {

void put(const QString& path, const std::string& bytes)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes.data(), qint64(bytes.size()));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    vxfuzz::setUpQt();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const QString folder = [] {
        const QString f = QString::fromStdString(vxfuzz::scratchPath("mission"));
        QDir().mkpath(f);
        return f;
    }();
    std::vector<std::string> parts = vxfuzz::splitInput(data, size, "\n====\n", 3);
    parts.resize(3);
    const QString mis = folder + "/run.mis";
    put(mis, parts[0]);
    put(folder + "/cam1.cal", parts[1]);
    put(folder + "/run.iml", parts[2]);

    TrajectoryReadOptions options;
    options.targetSystem = QStringLiteral("EPSG:32633");
    Mission mission;
    QString error;
    const bool read = mission.ReadMISFile(mis, error, options);
    if (!read && error.isEmpty())
        std::abort();
    // Cameras and images come from lines the files hold: never more than their lines.
    const qsizetype lines = qsizetype(std::count(data, data + size, std::uint8_t('\n'))) + 1;
    if (qsizetype(mission.cameraInfo.size()) > lines)
        std::abort();
    qsizetype images = 0;
    for (const CameraInfo& camera : mission.cameraInfo)
        images += qsizetype(camera.images.size());
    if (images > lines)
        std::abort();
    return 0;
}
