// Reading the mission's text files: the mission file with its camera blocks, the
// calibration files and the image list. Values are read by position, line by line; the
// key before "=" is never examined.
#include "Missions/Mission.h"

#include "Common/RegularFile.h"
#include "Missions/MissionText.h"
#include "fileio/NumberText.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <limits>

namespace {

// A whole number of the file, from `minimum` to `maximum`: any other text (none, a word, a
// fraction, an overflow) stops the read there, naming the field, and reads as 0.
int toInt(MissionText& in, const QString& text, const char* field, int minimum = std::numeric_limits<int>::min(),
          int maximum = std::numeric_limits<int>::max())
{
    if (in.stopped())
        return 0;
    if (const auto v = NumberText::wholeNumber(text.toStdString(), minimum, maximum))
        return int(*v);
    in.stop(QCoreApplication::translate("Mission", "%1 \u201c%2\u201d is not a whole number from %3 to %4")
                .arg(QLatin1String(field), text.trimmed())
                .arg(minimum)
                .arg(maximum));
    return 0;
}

// The file's reals are C reals (a leading number, 0 when there is none) with "." as their
// point, whatever the user's locale.
double toReal(const QString& text)
{
    return NumberText::leadingReal(text.toLocal8Bit().toStdString());
}

std::string toText(const QString& text)
{
    return text.toLocal8Bit().toStdString();
}

void readTriple(double3& v, const QString& text, bool withZ = true)
{
    v.setFromChars(text.toLocal8Bit().constData(), withZ);
}

// A missing line reads as empty; so does every line after the read stopped.
QString nextLine(MissionText& in)
{
    return in.next();
}

QString nextValue(MissionText& in)
{
    return lineValue(nextLine(in));
}

// How a calibration read ended: read, failed in a way that leaves zeros unsaid (a missing
// file, no marker line), or failed in a way the user is told (not a regular file, not a
// text file).
enum class CalibrationRead { Read, Quiet, Said };

CalibrationRead readCalibration(CameraCalibration& c, const QString& fileName, QString& errInfo,
                                const std::atomic<bool>* cancel)
{
    RegularFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        if (file.status() == InputFile::Status::NotAFile) {
            errInfo = file.problemText();
            return CalibrationRead::Said;
        }
        errInfo = QObject::tr("Unable to open file: ") + fileName;
        return CalibrationRead::Quiet;
    }
    MissionText in(file, fileName, cancel);
    const QString header = nextLine(in);
    if (in.stopped()) {
        errInfo = in.error();
        return in.cancelled() ? CalibrationRead::Quiet : CalibrationRead::Said;
    }
    if (header != QLatin1String("[TerraPhoto calibration]")) {
        errInfo = QStringLiteral("Missing a TerraPhoto calibrations file marker");
        return CalibrationRead::Quiet;
    }
    c.Version = toText(nextValue(in));
    c.Description = toText(nextValue(in));
    c.TimeOffset = toReal(nextValue(in));
    c.Exposure = toReal(nextValue(in));
    readTriple(c.LeverArm, nextValue(in));
    readTriple(c.AntennaToCameraOffset, nextValue(in));
    readTriple(c.AttitudeCorrections_HRP, nextValue(in));
    readTriple(c.PlateSize, nextValue(in), false);
    const QStringList size = nextValue(in).simplified().split(QLatin1Char(' '));
    c.ImageSizeWidth = toInt(in, size.value(0), "ImageSize", 0);
    c.ImageSizeHeight = toInt(in, size.value(1), "ImageSize", 0);
    c.Margin = toInt(in, nextValue(in), "Margin");
    c.FiducialRadius = std::trunc(toReal(nextValue(in))); // the whole part: "2.5" is 2
    c.FiducialMarks = toInt(in, nextValue(in), "FiducialMarks");
    c.Orientation = toText(nextValue(in));
    c.PositionFromGround = toReal(nextValue(in));
    c.RectifyCenter = toReal(nextValue(in));
    readTriple(c.PrincipalPoint_XoYoZo, nextValue(in), false);
    c.LensA3 = toReal(nextValue(in));
    c.LensA5 = toReal(nextValue(in));
    c.LensA7 = toReal(nextValue(in));
    c.LensP1 = toReal(nextValue(in));
    c.LensP2 = toReal(nextValue(in));
    if (in.stopped() && !in.cancelled()) {
        // What was read before the overlong line stays; the rest keeps its zeros.
        errInfo = in.error();
        return CalibrationRead::Said;
    }
    return CalibrationRead::Read;
}

QString cancelledText()
{
    return Mission::tr("Mission reading cancelled");
}

QString stoppedText(const MissionText& in)
{
    return in.cancelled() ? cancelledText() : in.error();
}

} // namespace

QString lineValue(const QString& line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? line : line.mid(eq + 1);
}

QString withSlashes(QString name)
{
    return name.replace(QLatin1Char('\\'), QLatin1Char('/'));
}

QString directoryNoCase(const QString& parent, const QString& name)
{
    const QDir dir(parent);
    for (const QString& entry : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    return parent + QLatin1Char('/') + name;
}

// --- CameraCalibration ---

bool CameraCalibration::ReadCALFIle(const QString& fileName, QString& errInfo)
{
    return readCalibration(*this, fileName, errInfo, nullptr) == CalibrationRead::Read;
}

// --- CameraInfo ---

CameraInfo::CameraInfo(const CameraInfo& o)
    : VectorProvider(o), isVisible(o.isVisible), missionStartDir(o.missionStartDir), Name(o.Name),
      CamNumber(o.CamNumber), Accuracy(o.Accuracy), DirectoryCount(o.DirectoryCount), Directories(o.Directories),
      CalFile(o.CalFile), RawFormat(o.RawFormat), Numbering(o.Numbering), calibration(o.calibration),
      images(o.images)
{
}

CameraInfo& CameraInfo::operator=(const CameraInfo& o)
{
    if (this == &o)
        return *this;
    VectorProvider::operator=(o);
    mCoords.reset();
    mColors.reset();
    mVerticesLeft = 0;
    mVerticesStep = 1;
    isVisible = o.isVisible;
    missionStartDir = o.missionStartDir;
    Name = o.Name;
    CamNumber = o.CamNumber;
    Accuracy = o.Accuracy;
    DirectoryCount = o.DirectoryCount;
    Directories = o.Directories;
    CalFile = o.CalFile;
    RawFormat = o.RawFormat;
    Numbering = o.Numbering;
    calibration = o.calibration;
    images = o.images;
    return *this;
}

bool CameraInfo::ReadMISFileCamera(MissionText& in, QString& errInfo, int index, const QString& startDir)
{
    missionStartDir = startDir;
    CamNumber = index + 1;
    // Fixed positions: one leading character, the key and "=" (a shorter line holds no value).
    Name = toText(nextLine(in).mid(6));
    Accuracy = toInt(in, nextLine(in).mid(10), "Accuracy");
    DirectoryCount = toInt(in, nextLine(in).mid(16), "DirectoryCount", 0);
    for (int i = 0; i < DirectoryCount && !in.atEnd(); ++i)
        Directories.push_back(nextValue(in));
    CalFile = nextValue(in);
    RawFormat = toInt(in, nextValue(in), "RawFormat");
    Numbering = toInt(in, nextValue(in), "Numbering");
    if (in.stopped())
        return true; // the block is cut: its calibration name is not to be trusted
    QString calError;
    const QString calPath = missionStartDir + QLatin1Char('/') + withSlashes(CalFile);
    const CalibrationRead read = readCalibration(calibration, calPath, calError, in.cancelFlag());
    if (read != CalibrationRead::Read) {
        qDebug().noquote() << "CameraInfo::ReadMISFileCamera -" << calError;
        // A calibration that is missing or without its marker leaves zeros, as it always did;
        // one that is not a file, or not a text file, is said: the user named it.
        if (read == CalibrationRead::Said)
            errInfo = calError;
    }
    return true;
}

// --- VideoFileName ---

VideoFileName::VideoFileName(const QString& fn) : fileName(fn)
{
    const qsizetype slash = fn.lastIndexOf(QLatin1Char('/'));
    QString stem = slash > 0 ? fn.mid(slash + 1) : fn;
    stem = stem.section(QLatin1Char('.'), 0, 0);
    const qsizetype last = stem.lastIndexOf(QLatin1Char('-'));
    if (last < 0)
        return;
    // A part that is no number leaves its time unknown (0), as a name without it does.
    bool ok = false;
    if (const qint32 end = stem.mid(last + 1).toInt(&ok); ok)
        trajEndTime = end;
    stem.truncate(last);
    const qsizetype before = stem.lastIndexOf(QLatin1Char('-'));
    if (before >= 0)
        if (const qint32 start = stem.mid(before + 1).toInt(&ok); ok)
            trajStartTime = start;
}

// --- Mission ---

Mission::Mission(QObject* parent) : QObject(parent) {}

Mission::~Mission()
{
    // The destructor empties the mission without telling anyone.
    blockSignals(true);
    Clear();
}

bool Mission::ReadMISFile(const QString& fileName, QString& errInfo, const TrajectoryReadOptions& options)
{
    missionFileName_ = fileName;
    RegularFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        errInfo = file.status() == InputFile::Status::NotAFile ? file.problemText()
                                                               : QStringLiteral("Unable to open file: ") + fileName;
        return false;
    }
    missionStartDir = QFileInfo(fileName).absolutePath();

    // The trajectories come first, so a mission file with a bad header leaves them behind.
    const QString up = QFileInfo(missionStartDir + QStringLiteral("/..")).absoluteFilePath();
    sbTrajectory.emplace_back();
    sbTrajectory.back().readFromSbetDir(directoryNoCase(up, QStringLiteral("sbet")), options, readReport);
    trTrajectory.emplace_back();
    trTrajectory.back().readFromTrjDir(directoryNoCase(up, QStringLiteral("trajectory")), options, readReport);
    if (options.cancel && options.cancel->load()) {
        errInfo = cancelledText();
        return false;
    }

    MissionText in(file, fileName, options.cancel);
    const QString header = nextLine(in);
    if (in.stopped()) {
        errInfo = stoppedText(in);
        return false;
    }
    if (header != QLatin1String("[TerraPhoto mission v2]")) {
        errInfo = QStringLiteral("Missing a TerraPhoto mission file header");
        return false;
    }
    Description = toText(nextValue(in));
    Date = toText(nextValue(in));
    Operator = toText(nextValue(in));
    Location = toText(nextValue(in));
    Platform = toInt(in, nextValue(in), "Platform");
    ProjectionSystem = toInt(in, nextValue(in), "ProjectionSystem");
    ProjectionScale = toReal(nextValue(in));
    OrthoDirectory = toText(nextValue(in));
    TempDirectory = toText(nextValue(in));
    RectifyDirectory = toText(nextValue(in));
    CameraCount = toInt(in, nextValue(in), "CameraCount", 0);
    if (in.stopped()) {
        errInfo = stoppedText(in);
        return false;
    }
    // The count is the file's claim: blocks are read while the file has lines.
    for (int i = 0; i < CameraCount && !in.atEnd(); ++i) {
        CameraInfo camera;
        QString cameraProblem;
        camera.ReadMISFileCamera(in, cameraProblem, i, missionStartDir);
        // Cameras that share a calibration file are told about it once.
        if (!cameraProblem.isEmpty() && !readReport.problems.contains(cameraProblem))
            readReport.problems << cameraProblem;
        if (in.stopped() || (options.cancel && options.cancel->load())) {
            errInfo = in.stopped() ? stoppedText(in) : cancelledText();
            return false;
        }
        cameraInfo.push_back(std::move(camera));
    }
    file.close();

    // Pipes and devices are listed too, so that they are refused by name below.
    const QStringList lists = QDir(missionStartDir)
                                  .entryList({QStringLiteral("*.iml")}, QDir::Files | QDir::System,
                                             QDir::Name | QDir::IgnoreCase);
    if (lists.isEmpty()) {
        errInfo = QStringLiteral("No IML file in the folder ") + missionStartDir;
        qDebug().noquote() << errInfo;
        return false;
    }
    imageListFileName = missionStartDir + QLatin1Char('/') + lists.first();
    RegularFile list(imageListFileName);
    if (!list.open(QIODevice::ReadOnly)) {
        if (list.status() == InputFile::Status::NotAFile)
            errInfo = list.problemText();
        else {
            errInfo = tr("Unable to open file: ") + imageListFileName;
            qDebug().noquote() << errInfo;
        }
        return false;
    }
    MissionText images(list, imageListFileName, options.cancel);
    const QString listHeader = nextLine(images);
    if (images.stopped()) {
        errInfo = stoppedText(images);
        qDebug().noquote() << errInfo;
        return false;
    }
    if (listHeader != QLatin1String("[TerraPhoto image list v5]")) {
        errInfo = tr("Missing a TerraPhoto mission file header in file ") + imageListFileName;
        qDebug().noquote() << errInfo;
        return false;
    }
    while (ReadCameraImage(images, errInfo)) {
    }
    errInfo.clear();
    if (images.stopped()) {
        errInfo = stoppedText(images);
        qDebug().noquote() << errInfo;
        return false;
    }
    if (skippedImages > 0)
        readReport.problems << QStringLiteral("%1: %2 image(s) of a camera the mission does not have, skipped")
                                   .arg(imageListFileName)
                                   .arg(skippedImages);

    ReadVideoDir(directoryNoCase(up, QStringLiteral("Video")));
    SDoubleBBox box;
    GetBBox(box); // computes and keeps every track's box now, on the load thread
    emit loaded();
    return true;
}

bool Mission::ReadCameraImage(MissionText& in, QString& errInfo)
{
    if (in.atEnd())
        return false;
    QString line = in.next();
    if (in.atEnd() && line.isEmpty())
        return false;
    while (line.isEmpty()) {
        line = in.next();
        if (in.atEnd() && line.isEmpty())
            return false;
    }
    // Lists are written with bare values or as "Key=value" lines; either reads by position.
    CameraImage image;
    image.ImageFile = lineValue(line);
    image.Time = toReal(nextValue(in));
    readTriple(image.Xyz, nextValue(in));
    readTriple(image.Hrp, nextValue(in));
    image.Camera = toInt(in, nextValue(in), "Camera");
    image.Quality = toInt(in, nextValue(in), "Quality");
    image.Color = toText(nextValue(in));
    image.AccuracyXyz = toReal(nextValue(in));
    if (in.stopped())
        return false; // a record cut by the stop is not kept
    if (image.Camera < 0 || size_t(image.Camera) >= cameraInfo.size()) {
        ++skippedImages;
        qDebug().noquote() << "Mission::ReadCameraImage - image" << image.ImageFile << "of camera" << image.Camera
                           << "skipped: the mission has" << cameraInfo.size() << "cameras";
    } else {
        cameraInfo[size_t(image.Camera)].images.push_back(std::move(image));
    }
    errInfo.clear();
    return true;
}

bool Mission::ReadVideoDir(const QString& dn)
{
    for (const QString& name : filesWithSuffix(dn, QStringLiteral("webm")))
        videoFiles.emplace_back(dn + QLatin1Char('/') + name);
    return true;
}

void Mission::Clear()
{
    missionStartDir.clear();
    imageListFileName.clear();
    missionFileName_.clear();
    Description.clear();
    Date.clear();
    Operator.clear();
    Location.clear();
    Platform = 0;
    ProjectionSystem = 0;
    ProjectionScale = 1;
    OrthoDirectory.clear();
    TempDirectory.clear();
    RectifyDirectory.clear();
    CameraCount = 0;
    cameraInfo.clear();
    videoFiles.clear();
    sbTrajectory.clear();
    trTrajectory.clear();
    readReport = TrajectoryReadReport();
    skippedImages = 0;
    visible = false;
    emit loaded();
}

bool Mission::GetBBox(SDoubleBBox& bbox, const CVector3d& origin)
{
    if (sbTrajectory.empty() && trTrajectory.empty())
        return false;
    SDoubleBBox_init(bbox);
    bool any = false;
    SDoubleBBox box;
    for (auto& t : sbTrajectory)
        if (t.GetBBox(box, origin)) {
            SDoubleBBox_SumRange(bbox, box);
            any = true;
        }
    for (auto& t : trTrajectory)
        if (t.GetBBox(box, origin)) {
            SDoubleBBox_SumRange(bbox, box);
            any = true;
        }
    return any;
}

void Mission::swapContent(Mission& o)
{
    using std::swap;
    swap(missionStartDir, o.missionStartDir);
    swap(imageListFileName, o.imageListFileName);
    swap(missionFileName_, o.missionFileName_);
    swap(Description, o.Description);
    swap(Date, o.Date);
    swap(Operator, o.Operator);
    swap(Location, o.Location);
    swap(Platform, o.Platform);
    swap(ProjectionSystem, o.ProjectionSystem);
    swap(ProjectionScale, o.ProjectionScale);
    swap(OrthoDirectory, o.OrthoDirectory);
    swap(TempDirectory, o.TempDirectory);
    swap(RectifyDirectory, o.RectifyDirectory);
    swap(CameraCount, o.CameraCount);
    swap(cameraInfo, o.cameraInfo);
    swap(videoFiles, o.videoFiles);
    swap(sbTrajectory, o.sbTrajectory);
    swap(trTrajectory, o.trTrajectory);
    swap(visible, o.visible);
    swap(readReport, o.readReport);
    swap(skippedImages, o.skippedImages);
}
