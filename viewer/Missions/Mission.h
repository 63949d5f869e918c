#pragma once
// A mobile-mapping mission as TerraPhoto describes it: the mission file with its cameras,
// one calibration file per camera, the image list with the position and attitude of every
// photo, and beside the mission's directory the SBET and TRJ trajectories and the videos.
// No mission file is ever written; copyDataFiles copies a mission's files into a
// standalone project folder.
//
// The application has one global Mission, on the GUI thread. A load reads into a Mission
// of its own on the load thread, which is swapped into the global one on the GUI thread
// (swapContent) once complete; nothing else reads a mission while it is being read.
#include "Missions/Trajectory.h"
#include "Missions/VectorProvider.h"

#include "Common/BaseClass.h"
#include "Settings/ProjectSections.h"

#include <QObject>
#include <QString>

#include <memory>
#include <string>
#include <vector>

class INotifier;
class MissionText;

// One record of the image list.
class CameraImage {
public:
    QString ImageFile;
    double Time = 0;
    double3 Xyz;
    double3 Hrp; // heading, roll, pitch in degrees
    int Camera = 0; // index into the mission's cameraInfo
    int Quality = 0;
    std::string Color;
    double AccuracyXyz = 0;
};

// One calibration file.
class CameraCalibration {
public:
    // False with the reason when the file cannot be opened or lacks its marker line.
    bool ReadCALFIle(const QString& fileName, QString& errInfo);

    std::string Version;
    std::string Description;
    double TimeOffset = 0;
    double Exposure = 0;
    double3 LeverArm;
    double3 AntennaToCameraOffset;
    double3 AttitudeCorrections_HRP; // the heading correction (x) turns every footprint
    double3 PlateSize;
    int ImageSizeWidth = 0;
    int ImageSizeHeight = 0;
    int Margin = 0;
    double FiducialRadius = 0; // a whole number
    int FiducialMarks = 0;
    std::string Orientation;
    double PositionFromGround = 0;
    double RectifyCenter = 0;
    double3 PrincipalPoint_XoYoZo;
    double LensA3 = 0, LensA5 = 0, LensA7 = 0, LensP1 = 0, LensP2 = 0;
};

// One camera block of the mission file. As a drawing source it gives the V-shaped
// footprints of its photos (a copy starts without drawing buffers).
class CameraInfo : public VectorProvider {
public:
    CameraInfo() = default;
    CameraInfo(const CameraInfo& o);
    CameraInfo& operator=(const CameraInfo& o);
    CameraInfo(CameraInfo&&) = default;
    CameraInfo& operator=(CameraInfo&&) = default;

    // Reads one camera block and its calibration file: a camera without one keeps an all-zero
    // calibration; one that is not a regular file or not a text file is named in errInfo.
    // Always true; the caller looks at in.stopped().
    bool ReadMISFileCamera(MissionText& in, QString& errInfo, int index, const QString& startDir);
    // The mission directory followed by "/".
    QString getStartDir() const { return missionStartDir + QLatin1Char('/'); }
    bool getVisible() const { return isVisible; }
    void setVisible(bool v) { isVisible = v; }

    bool isZoomDependent() override { return !m_style.footprintInMeters; }
    // Sets the footprint budget from the whole mission's photo count.
    void reset() override;
    // All footprint wedges of the camera at once; 0 on the next call.
    int getVertices(float*& coords, unsigned char*& colors) override;

    std::unique_ptr<float[]> mCoords;
    std::unique_ptr<unsigned char[]> mColors;
    int mVerticesLeft = 0;
    int mVerticesStep = 1;
    bool isVisible = true;
    QString missionStartDir;
    std::string Name;
    int CamNumber = 0;
    int Accuracy = 0;
    int DirectoryCount = 0;
    std::vector<QString> Directories;
    QString CalFile;
    int RawFormat = 0;
    int Numbering = 0;
    CameraCalibration calibration;
    std::vector<CameraImage> images;
};

// A video of the mission; its name carries the GPS seconds of its first and last frame
// ("cam1-345600-346200.webm").
class VideoFileName {
public:
    explicit VideoFileName(const QString& fn = QString());
    QString getFileName() const { return fileName; }
    void setFileName(const QString& fn) { fileName = fn; }
    qint32 getStartTrajTime() const { return trajStartTime; }
    qint32 getEndTrajTime() const { return trajEndTime; }

    QString fileName;
    qint32 trajStartTime = 0;
    qint32 trajEndTime = 0;
};

class Mission : public QObject, public IMissionData {
    Q_OBJECT
public:
    explicit Mission(QObject* parent = nullptr);
    ~Mission() override;

    // Reads a whole mission into what the object holds already. False with the reason in
    // errInfo: a line too long for a TerraPhoto file ends the read with the file and line
    // named, and the cancel flag of the options ends it within a line or a trajectory block.
    // Runs on the load thread with values taken on the GUI thread.
    bool ReadMISFile(const QString& fileName, QString& errInfo,
                     const TrajectoryReadOptions& options = TrajectoryReadOptions());
    // The next image-list record into its camera; false when the list is exhausted or its read
    // stopped (in.stopped(): the record it cut is dropped). A record of a camera the mission
    // does not have is skipped (counted in skippedImages).
    bool ReadCameraImage(MissionText& in, QString& errInfo);
    // Appends the "*.webm" videos of a directory (suffix in any case), in name order.
    bool ReadVideoDir(const QString& dn);
    // Empties the mission and emits loaded().
    void Clear();
    // The box of every track relative to `origin`; false, bbox untouched, without any
    // trajectory; false, bbox empty, when no track has a point.
    bool GetBBox(SDoubleBBox& bbox, const CVector3d& origin = CVector3d());
    // Exchanges everything read with another mission (the load thread's, once it is done).
    void swapContent(Mission& other);
    bool isEmpty() const { return missionFileName_.isEmpty(); }

    // Where copyDataFiles reports; none: nowhere.
    void setNotifier(INotifier* notifier) { m_notifier = notifier; }
    // IMissionData
    QString missionFileName() const override { return missionFileName_; }
    // Copies the mission file, its ".sgc", the image list, the calibrations and the camera,
    // SBET, TRJ and video folders into destDir + "mission" (and its neighbours), as much of
    // it as exists; returns the files of the mission that were not copied, each with why.
    // Nothing is written outside destDir.
    QStringList copyDataFiles(const QString& destDir) override;

    QString missionStartDir;
    QString imageListFileName;
    QString missionFileName_;
    std::string Description, Date, Operator, Location;
    int Platform = 0;
    int ProjectionSystem = 0;
    double ProjectionScale = 0;
    std::string OrthoDirectory, TempDirectory, RectifyDirectory;
    int CameraCount = 0;
    std::vector<CameraInfo> cameraInfo;
    std::vector<VideoFileName> videoFiles;
    std::vector<sbetTrajectory> sbTrajectory;
    std::vector<trjTrajectory> trTrajectory;
    bool visible = false;

    // What the last read met: skipped records, files it could not read whole, and the
    // first trajectory point, which proposes the global origin.
    TrajectoryReadReport readReport;
    int skippedImages = 0;

signals:
    void loaded();

private:
    void status(const QString& text, MessageLevel level);
    INotifier* m_notifier = nullptr;
};

// The sub-directory of `parent` with that name in any case; parent + "/" + name when none.
QString directoryNoCase(const QString& parent, const QString& name);
// The text after the first "=" of a line, the whole line without one.
QString lineValue(const QString& line);
// A relative name from a mission file (calibration, camera folder), written with "\" or
// "/", with "/" between its parts.
QString withSlashes(QString name);
