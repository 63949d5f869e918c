#pragma once
// Test missions made on the spot: SBET files of a drive given in UTM zone 33 N (written as
// radians through PROJ), TRJ files with a header that may lie about its count, and mission
// folders with the mission file, image list, calibrations, photos (by QImage) and the
// trajectory and video folders beside it, in mixed-case names as surveys name them.
#include <QString>
#include <QStringList>

#include <vector>

namespace vxtest {

constexpr int kMissionEpsg = 32633;
inline const char* kMissionSystem = "EPSG:32633";

struct DrivePoint {
    double time;
    double x;
    double y;
    double z;
};

// A straight drive east from (x0, y0): n points, one every dt seconds, dx metres apart.
std::vector<DrivePoint> straightDrive(int n, double x0, double y0, double dx, double t0 = 345600, double dt = 1);

// 136-byte records; extraBytes of garbage appended (a partial last record).
void writeSbet(const QString& path, const std::vector<DrivePoint>& points, int extraBytes = 0);
// A 960-byte header claiming `claimedCount` records (exactly -1: as many as given) at `hdrSize`.
void writeTrj(const QString& path, const std::vector<DrivePoint>& points, int claimedCount = -1,
              int hdrSize = 960);

struct MissionPhoto {
    QString file;   // as the image list names it (maybe without extension)
    double time = 0;
    double x = 0, y = 0, z = 0;
    double heading = 0;
    int camera = 0;
    bool writePicture = true; // a JPEG of 64 × 48 under the camera's folder, named file + ".jpg" when needed
};

struct MissionSpec {
    int cameras = 1;
    int epsg = kMissionEpsg;
    std::vector<MissionPhoto> photos;
    std::vector<DrivePoint> sbet;     // one file "drive.out" when not empty
    std::vector<DrivePoint> trj;      // one file "run.trj" when not empty
    QStringList videos;               // file names made as empty files in "Video"
    QString videoSource;              // a real video copied under videos' first name
    QString calibrationOf;            // "" or a CalFile entry to write in place of "camN.cal"
    QStringList directoriesOf;        // "" or the Directory entries of every camera
    bool keyedImageList = false;      // image-list lines as "Key=value" rather than bare values
};

// <root>/mission/run.mis (returned), run.iml, cam1.cal ..., images/camN/…; <root>/SBET,
// <root>/Trajectory, <root>/Video.
QString writeMission(const QString& root, const MissionSpec& spec);

// A WebM of 60 frames, 160 × 120 at 10 frames a second, made by gst-launch-1.0; empty when
// GStreamer's tools or plug-ins are missing.
QString makeWebm(const QString& dir, const QString& name);

} // namespace vxtest
