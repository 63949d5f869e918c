/*
 * Writes the input files of a survey mission to disk so tests can read them back. writeMission
 * lays out the whole tree and hands the trajectories to writeSbet and writeTrj, which build their
 * bytes in memory before writeFile puts them on disk. Points from straightDrive suit both
 * trajectory writers. makeWebm stands apart: run it first and its result can go into the spec as
 * videoSource. Failures differ: writeFile throws, while makeWebm returns an empty string.
 */
#include "support/MissionFixtures.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTextStream>
#include <QtEndian>

#include <proj.h>

#include <cmath>
#include <stdexcept>

namespace vxtest {

namespace {

// Appends eight little-endian bytes whatever the host's byte order, so the fixtures are the same
// on each machine.
void put(QByteArray& bytes, double v)
{
    char b[8];
    qToLittleEndian(v, b);
    bytes.append(b, 8);
}

// Overwrites four bytes in place and never grows the array: at + 4 must not exceed its size.
void putInt(QByteArray& bytes, qsizetype at, qint32 v)
{
    qToLittleEndian(v, bytes.data() + at);
}

// Creates missing parent folders and replaces an existing file. A failed open or a short write
// throws std::runtime_error, so a test can't go on with half a fixture.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

void writeText(const QString& path, const QStringList& lines)
{
    writeFile(path, (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toLocal8Bit());
}

} // namespace

// Time and x come from the index rather than a running sum, so rounding errors don't pile up. With
// dx = 2 and the default times, the third point is at x0 + 4 and 345602 s; y stays fixed and z
// climbs 0.01 a point from 100.
std::vector<DrivePoint> straightDrive(int n, double x0, double y0, double dx, double t0, double dt)
{
    std::vector<DrivePoint> points;
    for (int i = 0; i < n; ++i)
        points.push_back({t0 + i * dt, x0 + i * dx, y0, 100.0 + i * 0.01});
    return points;
}

void writeSbet(const QString& path, const std::vector<DrivePoint>& points, int extraBytes)
{
    PJ_CONTEXT* ctx = proj_context_create();
    PJ* raw = proj_create_crs_to_crs(ctx, "EPSG:4326", kMissionSystem, nullptr);
    // EPSG:4326 puts latitude first; normalizing makes longitude the first coordinate, which is
    // what reading lam and phi below relies on.
    PJ* op = proj_normalize_for_visualization(ctx, raw);
    QByteArray bytes;
    bytes.reserve(qsizetype(points.size()) * 136 + extraBytes);
    for (const DrivePoint& p : points) {
        // The operation runs from geographic to projected, so the inverse turns easting and
        // northing into degrees, which the next lines convert to radians.
        const PJ_COORD geo = proj_trans(op, PJ_INV, proj_coord(p.x, p.y, 0, 0));
        put(bytes, p.time);
        put(bytes, geo.lp.phi * M_PI / 180.0);
        put(bytes, geo.lp.lam * M_PI / 180.0);
        put(bytes, p.z);
        // Thirteen filler values, 0.004 to 0.016, complete the record: 4 + 13 = 17 doubles, 136
        // bytes.
        for (int i = 4; i < 17; ++i)
            put(bytes, 0.001 * i);
    }
    proj_destroy(op);
    proj_destroy(raw);
    proj_context_destroy(ctx);
    bytes.append(QByteArray(extraBytes, '\x7f'));
    writeFile(path, bytes);
}

void writeTrj(const QString& path, const std::vector<DrivePoint>& points, int claimedCount, int hdrSize)
{
    // The buffer holds at least 960 bytes even for a smaller hdrSize, so the fixed offsets below
    // stay inside it; truncate then cuts it to the size asked for. A larger hdrSize is padded with
    // zeros.
    QByteArray bytes(qMax(hdrSize, 960), '\0');
    bytes.replace(0, 8, "TSCANTRJ");
    putInt(bytes, 8, 20010715);
    putInt(bytes, 12, hdrSize);
    // Only -1 means the real count; other values, 0 included, are written as given even when they
    // contradict the records that follow.
    putInt(bytes, 16, claimedCount == -1 ? qint32(points.size()) : claimedCount);
    putInt(bytes, 20, 64);
    bytes.truncate(hdrSize);
    for (const DrivePoint& p : points) {
        put(bytes, p.time);
        put(bytes, p.x);
        put(bytes, p.y);
        put(bytes, p.z);
        put(bytes, 90.0);
        put(bytes, 1.0);
        put(bytes, 2.0);
        // Seven doubles and these eight bytes make 64, the number written at offset 20.
        bytes.append(QByteArray(8, '\0'));
    }
    writeFile(path, bytes);
}

QString writeMission(const QString& root, const MissionSpec& spec)
{
    const QString dir = root + QStringLiteral("/mission");
    QStringList mis{QStringLiteral("[TerraPhoto mission v2]"), QStringLiteral("Description=Test drive"),
                    QStringLiteral("Date=2026-12-15"), QStringLiteral("Operator=Tester"),
                    QStringLiteral("Location=Nowhere"), QStringLiteral("Platform=2"),
                    QStringLiteral("ProjectionSystem=%1").arg(spec.epsg), QStringLiteral("ProjectionScale=0.9993"),
                    QStringLiteral("OrthoDirectory=ortho"), QStringLiteral("TempDirectory=temp"),
                    QStringLiteral("RectifyDirectory=rect"), QStringLiteral("CameraCount=%1").arg(spec.cameras)};
    for (int c = 1; c <= spec.cameras; ++c) {
        // An override changes only the CalFile entry; camN.cal is still written below, so the
        // entry may name a file that doesn't exist.
        const QString cal = spec.calibrationOf.isEmpty() ? QStringLiteral("cam%1.cal").arg(c) : spec.calibrationOf;
        // The default entry has backslashes, "images\cam1\", while the pictures go to
        // images/cam1/. Overriding the entries doesn't move the pictures.
        const QStringList dirs = spec.directoriesOf.isEmpty() ? QStringList{QStringLiteral("images\\cam%1\\").arg(c)}
                                                              : spec.directoriesOf;
        mis << QStringLiteral(" Name=Camera %1").arg(c) << QStringLiteral(" Accuracy=3")
            << QStringLiteral(" DirectoryCount=%1").arg(dirs.size());
        for (const QString& d : dirs)
            mis << QStringLiteral(" Directory=%1").arg(d);
        mis << QStringLiteral(" CalFile=%1").arg(cal) << QStringLiteral(" RawFormat=1")
            << QStringLiteral(" Numbering=0");
        writeText(dir + QStringLiteral("/cam%1.cal").arg(c),
                  {QStringLiteral("[TerraPhoto calibration]"), QStringLiteral("Version=2"),
                   QStringLiteral("Description=cam %1").arg(c), QStringLiteral("TimeOffset=0.5"),
                   QStringLiteral("Exposure=0.002"), QStringLiteral("LeverArm=0.1 0.2 0.3"),
                   QStringLiteral("AntennaToCameraOffset=1,2,3"), QStringLiteral("AttitudeCorrections=0 0 0"),
                   QStringLiteral("PlateSize=36 24"), QStringLiteral("ImageSize=640 480"),
                   QStringLiteral("Margin=4"), QStringLiteral("FiducialRadius=2.5"),
                   QStringLiteral("FiducialMarks=0"), QStringLiteral("Orientation=up"),
                   QStringLiteral("PositionFromGround=2.1"), QStringLiteral("RectifyCenter=0"),
                   QStringLiteral("PrincipalPoint=0.01 0.02"), QStringLiteral("LensA3=1e-5"),
                   QStringLiteral("LensA5=0"), QStringLiteral("LensA7=0"), QStringLiteral("LensP1=0"),
                   QStringLiteral("LensP2=0")});
    }
    writeText(dir + QStringLiteral("/run.mis"), mis);
    writeFile(dir + QStringLiteral("/run.mis.sgc"), "sgc");

    QStringList iml{QStringLiteral("[TerraPhoto image list v5]")};
    for (const MissionPhoto& p : spec.photos) {
        // Must stay in step with keys below: the two are paired by index, and the loop runs to the
        // size of this list.
        const QStringList values{p.file,
                                 QString::number(p.time, 'f', 3),
                                 QStringLiteral("%1 %2 %3").arg(p.x, 0, 'f', 3).arg(p.y, 0, 'f', 3).arg(p.z, 0, 'f', 3),
                                 QStringLiteral("%1 0.5 -0.5").arg(p.heading),
                                 QString::number(p.camera),
                                 QStringLiteral("1"),
                                 QStringLiteral("RGB"),
                                 QStringLiteral("0.05")};
        static const char* const keys[] = {"Image", "Time", "Xyz", "Hrp", "Camera", "Quality", "Color", "AccuracyXyz"};
        iml << QString();
        // The same value appears as "Camera=0" or as a bare "0", where only its position tells
        // what it is.
        for (int i = 0; i < values.size(); ++i)
            iml << (spec.keyedImageList ? QString::fromLatin1(keys[i]) + QLatin1Char('=') + values[i] : values[i]);
        if (p.writePicture) {
            QString file = p.file;
            // The extension is added on disk only; the image list keeps the bare name. "0001" from
            // camera 0 is thus stored as images/cam1/0001.jpg.
            if (QFileInfo(file).suffix().isEmpty())
                file += QStringLiteral(".jpg");
            // Photos count cameras from 0, folders from 1.
            const QString picture = dir + QStringLiteral("/images/cam%1/").arg(p.camera + 1) + file;
            QDir().mkpath(QFileInfo(picture).absolutePath());
            QImage image(64, 48, QImage::Format_RGB32);
            // Hue steps by 60 degrees per camera, so cameras 0 to 5 differ in colour and camera 6
            // repeats camera 0.
            image.fill(QColor::fromHsv((p.camera * 60) % 360, 200, 220));
            image.save(picture, "JPG");
        }
    }
    writeText(dir + QStringLiteral("/run.iml"), iml);

    // With no points the call is skipped, and the SBET folder isn't created either.
    if (!spec.sbet.empty())
        writeSbet(root + QStringLiteral("/SBET/drive.out"), spec.sbet);
    if (!spec.trj.empty())
        writeTrj(root + QStringLiteral("/Trajectory/run.trj"), spec.trj);
    for (int i = 0; i < spec.videos.size(); ++i) {
        const QString target = root + QStringLiteral("/Video/") + spec.videos[i];
        // QFile::copy doesn't create folders, so the target's must exist first.
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (i == 0 && !spec.videoSource.isEmpty())
            QFile::copy(spec.videoSource, target);
        else
            writeFile(target, QByteArray());
    }
    return dir + QStringLiteral("/run.mis");
}

QString makeWebm(const QString& dir, const QString& name)
{
    const QString gst = QStandardPaths::findExecutable(QStringLiteral("gst-launch-1.0"));
    if (gst.isEmpty())
        return QString();
    const QString target = dir + QLatin1Char('/') + name;
    QProcess p;
    // No shell is involved, so each "!" is passed as a plain argument without quoting. The limit
    // of 60 buffers ends the pipeline by itself, after six seconds of video.
    p.start(gst, {QStringLiteral("-q"), QStringLiteral("videotestsrc"), QStringLiteral("num-buffers=60"),
                  QStringLiteral("!"), QStringLiteral("video/x-raw,width=160,height=120,framerate=10/1"),
                  QStringLiteral("!"), QStringLiteral("vp8enc"), QStringLiteral("!"), QStringLiteral("webmmux"),
                  QStringLiteral("!"), QStringLiteral("filesink"), QStringLiteral("location=") + target});
    // Also catches a program that didn't start or took over a minute, and a missing file, whose
    // size reads as 0.
    if (!p.waitForFinished(60000) || p.exitCode() != 0 || QFileInfo(target).size() == 0)
        return QString();
    return target;
}

} // namespace vxtest
