// ViewerState::Save and ViewerState::Load: the configuration file viewer.cfg and project
// files share one INI layout; projects add the data part.
#include "Settings/ViewerState.h"

#include "Common/LocalPath.h"
#include "Common/DirectoryTools.h"
#include "Common/FileReplace.h"
#include "Common/IViewManager.h"
#include "Common/SettingsCopy.h"
#include "Common/SettingsTable.h"
#include "Common/StartupFile.h"
#include "Common/StringUtils.h"
#include "Settings/AppLocations.h"
#include "Settings/IProjectLoadTarget.h"
#include "Settings/IWindowLayout.h"
#include "Settings/UnsavedWorkRecord.h"
#include "Settings/ServerSecretKey.h"
#include "Settings/SettingsFileCheck.h"
#include "Settings/StandaloneExportFolder.h"
#include "VelkorGeometry/GeometryQSSerializer.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSettings>

#include <algorithm>
#include <sys/stat.h>
#include <vector>

#include <climits>
#include <cmath>
#include <optional>
#include <utility>

namespace {

constexpr const char* kServerConnections = "Server connections";

QString canonicalDirOf(const QString& fn)
{
    const QFileInfo fi(fn);
    const QString canonical = QFileInfo(fi.absolutePath()).canonicalFilePath();
    return canonical.isEmpty() ? fi.absolutePath() : canonical;
}

// A data file's path as a project that is not standalone stores it: absolute, so that the
// project reopens whatever directory the viewer is started in. A name typed relative on the
// command line is relative to the start directory, which the viewer never leaves.
QString storedDataPath(const QString& path)
{
    return path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
}

// A data file's path read from a project that is not standalone. Older projects stored
// names as they were typed: such a name is looked for beside the project file first, then in
// the start directory.
QString readDataPath(const QString& stored, const QString& projectDir)
{
    if (stored.isEmpty() || !QFileInfo(stored).isRelative())
        return stored;
    const QString besideProject = QDir(projectDir).absoluteFilePath(stored);
    if (LocalPath::exists(besideProject))
        return QDir::cleanPath(besideProject);
    return QFileInfo(stored).absoluteFilePath();
}

// The world file that belongs beside a raster, by the raster's suffix; empty when none.
QString worldFileSuffix(const QString& rasterPath)
{
    const QString s = QFileInfo(rasterPath).suffix().toUpper();
    if (s == "TIF" || s == "TIFF")
        return "tfw";
    if (s == "JPG" || s == "JPEG" || s == "JP2" || s == "J2K")
        return "jgw";
    if (s == "ECW")
        return "eww";
    return QString();
}

// Farther than any coordinate system reaches (metres or degrees): a file holding more is broken.
constexpr double kFarthestOrigin = 1e9;

bool isUsableOrigin(double x, double y, double z)
{
    for (double v : {x, y, z})
        if (!std::isfinite(v) || std::abs(v) > kFarthestOrigin)
            return false;
    return true;
}

// A whole number that is there and none is noted for the file's refusals and reads as absent.
int readInt(QSettings& qs, const char* key, int absent)
{
    return int(SettingsIO::wholeNumber(qs, key, INT_MIN, INT_MAX).value_or(absent));
}

QString readString(QSettings& qs, const char* key, const QString& absent = QString())
{
    return qs.value(key, absent).toString();
}

// The server passwords of older files leave the file. A file's password never enters the
// secret store: only a password the user logged in with this session is kept
// (writeServerConnections), so that a shared file cannot make its host look known.
void scrubStoredPasswords(QSettings& qs)
{
    qs.beginGroup(kServerConnections);
    for (const QString& element : qs.childGroups()) {
        qs.beginGroup(element);
        qs.remove("Pass");
        qs.endGroup();
    }
    qs.endGroup();
}


// Markers as the project file holds them: an array of elements with name, type, group and
// the vertices ("coords", relative to the global origin).
void writeProjectMarkers(QSettings& qs, const char* array, const QList<SProjectMarker>& markers)
{
    qs.beginWriteArray(array, int(markers.size())); // the size also of none: the array is there
    for (int i = 0; i < markers.size(); ++i) {
        const SProjectMarker& m = markers[i];
        qs.setArrayIndex(i);
        qs.setValue("name", m.name);
        qs.setValue("type", m.type);
        qs.setValue("groupName", m.groupName);
        qs.beginWriteArray("coords");
        for (int c = 0; c < m.coords.size(); ++c) {
            qs.setArrayIndex(c);
            qs.setValue("coord_x", m.coords[c].getX());
            qs.setValue("coord_y", m.coords[c].getY());
            qs.setValue("coord_z", m.coords[c].getZ());
        }
        qs.endArray();
    }
    qs.endArray();
}

// A marker with a coordinate that is no number is left out, and `leftOut` gets a line naming
// it, the key and the text: a marker is never moved to 0.
QList<SProjectMarker> readProjectMarkers(QSettings& qs, const char* array, QStringList& leftOut)
{
    QList<SProjectMarker> markers;
    const int n = SettingsIO::beginReadArray(qs, array);
    for (int i = 0; i < n; ++i) {
        qs.setArrayIndex(i);
        SProjectMarker m;
        m.name = readString(qs, "name");
        m.type = readInt(qs, "type", 0);
        m.groupName = readString(qs, "groupName", "Default");
        const int c = SettingsIO::beginReadArray(qs, "coords");
        QString refused;
        for (int k = 0; k < c && refused.isEmpty(); ++k) {
            qs.setArrayIndex(k);
            double xyz[3] = {0, 0, 0};
            const char* const keys[] = {"coord_x", "coord_y", "coord_z"};
            for (int a = 0; a < 3 && refused.isEmpty(); ++a) {
                if (!qs.contains(keys[a]))
                    continue;
                if (const std::optional<double> v = SettingsIO::realNumber(qs, keys[a], false))
                    xyz[a] = *v;
                else
                    refused = QStringLiteral("%1/%2 = \u201c%3\u201d")
                                  .arg(qs.group(), QLatin1String(keys[a]), SettingsIO::storedText(qs, keys[a]));
            }
            m.coords << double3(xyz[0], xyz[1], xyz[2]);
        }
        qs.endArray();
        if (!refused.isEmpty()) {
            leftOut << ViewerState::tr("the marker %1 has a coordinate that is no number (%2): it is left out")
                           .arg(m.name, refused);
            continue;
        }
        markers << m;
    }
    qs.endArray();
    return markers;
}

// The files an earlier export left in `rootDir` (its other project files and everything in its
// sub-folders), each with the file it is now: every file the new export writes is replaced
// by a new one, so those still the same afterwards are the earlier export's alone.
struct EarlierExportFile {
    QString path;
    dev_t device = 0;
    ino_t inode = 0;
};

std::vector<EarlierExportFile> earlierExportFiles(const QString& fn, const QString& rootDir)
{
    std::vector<EarlierExportFile> files;
    const auto add = [&files](const QString& path) {
        struct stat st {};
        if (::lstat(LocalPath::toBytes(path).constData(), &st) == 0 && !S_ISDIR(st.st_mode))
            files.push_back({path, st.st_dev, st.st_ino});
    };
    const QString project = QFileInfo(fn).absoluteFilePath();
    for (const QFileInfo& entry : StandaloneExportFolder::entries(rootDir))
        if (entry.absoluteFilePath() != project && StandaloneExportFolder::isExportProject(entry.filePath()))
            add(entry.absoluteFilePath());
    for (const QString& sub : StandaloneExportFolder::subFolders()) {
        QDirIterator it(rootDir + "/" + sub, QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            add(it.next());
    }
    return files;
}

// Removes the files of `earlier` the new export did not replace, then the folders of the
// sub-folders that are left empty.
void removeEarlierExport(const std::vector<EarlierExportFile>& earlier, const QString& rootDir)
{
    for (const EarlierExportFile& file : earlier) {
        struct stat st {};
        if (::lstat(LocalPath::toBytes(file.path).constData(), &st) == 0 && st.st_dev == file.device
            && st.st_ino == file.inode)
            QFile::remove(file.path);
    }
    for (const QString& sub : StandaloneExportFolder::subFolders()) {
        QStringList folders;
        QDirIterator it(rootDir + "/" + sub, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            folders << it.next();
        std::sort(folders.begin(), folders.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
        for (const QString& folder : std::as_const(folders))
            QDir().rmdir(folder); // only an empty one goes
    }
}

} // namespace

bool ViewerState::Save(const QString& fn, bool saveDataFiles, bool standalone, bool saveCache)
{
    return save(fn, saveDataFiles, standalone, saveCache, true);
}

bool ViewerState::SaveAs(const QString& fn)
{
    // The data part is written relative to the new name, so the state takes it for the
    // write; a file that was not written gives it back: the next Save goes where it went.
    const QString earlierName = config_file;
    const bool saved = save(fn, true, false, false, false);
    if (!saved)
        config_file = earlierName;
    return saved;
}

bool ViewerState::save(const QString& fn, bool saveDataFiles, bool standalone, bool saveCache, bool keepEarlierKeys)
{
    if (saveDataFiles || standalone)
        projectLoadTarget(); // the data part reads the markers: fail before anything is written
    m_lastSaveError.clear();
    m_copyFailures.clear();
    m_leftOutOfExport.clear();
    const QString unableText = isOwnSettingsFile(fn) ? tr("Unable to write the settings file %1: %2")
                                                     : tr("Unable to write project file %1: %2");
    // Asked of the writer before anything else happens (an export clears its folder first,
    // and the state adopts the name): what it will refuse is refused now, in its words.
    const QString refused = FileReplace::refusal(fn);
    if (!refused.isEmpty()) {
        m_lastSaveError = unableText.arg(fn, refused);
        status(m_lastSaveError, mlError);
        return false;
    }
    // Never INI text into a file of another kind. Only the user's own viewer.cfg, when it is
    // damaged, is moved aside and written anew. (A project saved under a new name replaces
    // what the user chose to replace: nothing of that file is read or kept.)
    if (keepEarlierKeys && !standalone && SettingsFileCheck::isOtherKind(fn)) {
        if (!isOwnSettingsFile(fn) || !setAsideOwnSettingsFile(fn)) {
            m_lastSaveError = tr("Not saved: %1 is not a settings file").arg(fn);
            status(m_lastSaveError, mlError);
            return false;
        }
    }
    // A file whose reading was refused is left as the user has it.
    if (keepEarlierKeys && m_refusedFiles.contains(QFileInfo(fn).absoluteFilePath()) && LocalPath::exists(fn)) {
        m_lastSaveError = tr("Not saved: %1 could not be read as a settings file and is left as it is").arg(fn);
        status(m_lastSaveError, mlError);
        return false;
    }
    if (fn != config_file && !standalone)
        config_file = fn;

    const QString rootDir = canonicalDirOf(fn);
    const QString confDir = rootDir + "/config/";
    std::vector<EarlierExportFile> earlierExport;
    if (standalone) {
        // Preparing the export folder deletes its files and sub-folders: an export into the
        // folder that holds the project's own data would delete that data before copying it.
        const QStringList inside = exportSourcesInside(rootDir);
        if (!inside.isEmpty()) {
            m_lastSaveError = tr("Cannot export into %1: it holds the project's own data: %2")
                                  .arg(rootDir, inside.join(", "));
            status(m_lastSaveError, mlError);
            return false;
        }
        // Only an earlier export is replaced: whatever else a folder holds is the user's.
        if (StandaloneExportFolder::inspect(rootDir) == StandaloneExportFolder::Content::Other) {
            m_lastSaveError = tr("Cannot export into %1: it is not empty and holds no earlier standalone export")
                                  .arg(rootDir);
            status(m_lastSaveError, mlError);
            return false;
        }
        saveDataFiles = true;
        earlierExport = earlierExportFiles(fn, rootDir);
        prepareExportDirectory(fn, rootDir, confDir);
    }
    standaloneConfiguration = standalone;
    includeCacheInProject = saveCache;

    bool complete = true;
    QString writeError;
    // A viewer killed during the save leaves it recorded: the next start clears what the save
    // left beside the file.
    const UnsavedWorkRecord::Saving recorded(fn);
    const bool written = FileReplace::writeSettings(
            fn,
            [&](QSettings& qs) {
                writeSettingsPart(qs, standalone, confDir);
                if (saveDataFiles)
                    complete = writeDataPart(qs, standalone, rootDir);
                scrubStoredPasswords(qs);
            },
            &writeError, keepEarlierKeys ? FileReplace::EarlierKeys::Keep : FileReplace::EarlierKeys::Drop);
    if (!written)
        m_lastSaveError = unableText.arg(fn, writeError);
    else
        m_refusedFiles.remove(QFileInfo(fn).absoluteFilePath());
    if (!complete && m_lastSaveError.isEmpty())
        m_lastSaveError = tr("Standalone configuration is NOT complete: %1").arg(fn);
    // An export sent on is taken for the whole project: what it lacks by choice is named.
    const QString leftOut = m_leftOutOfExport.isEmpty()
        ? QString()
        : tr("without the clouds and rasters switched off in every view: %1").arg(m_leftOutOfExport.join(", "));
    if (m_lastSaveError.isEmpty() && !m_copyFailures.isEmpty()) {
        m_lastSaveError = tr("Project exported, but these files could not be copied: %1")
                              .arg(m_copyFailures.join(", "));
        if (!leftOut.isEmpty())
            m_lastSaveError += QStringLiteral("; ") + leftOut;
    }

    if (!m_lastSaveError.isEmpty()) {
        status(m_lastSaveError, mlError);
        return false;
    }
    if (standalone)
        removeEarlierExport(earlierExport, rootDir);
    // The user's project now holds every marker as it is (an export is another folder's).
    if (saveDataFiles && !standalone) {
        projectLoadTarget().markerEditsKept();
        project.workKept();
    }
    // The program's own settings, written at the start and at Exit, are no project.
    if (saveDataFiles && !standalone)
        status(tr("Project saved"), mlInfo);
    else if (leftOut.isEmpty())
        status(tr("Project exported"), mlInfo);
    else
        status(tr("Project exported %1").arg(leftOut), mlWarning);
    return true;
}

bool ViewerState::isOwnSettingsFile(const QString& fn) const
{
    if (userHomeDirPath.isEmpty() || QFileInfo(fn).fileName() != QLatin1String("viewer.cfg"))
        return false;
    // The same file, however its path is spelt: through a link to it, with "..", relative.
    auto canonical = [](const QString& path) {
        const QFileInfo fi(path);
        const QString existing = fi.canonicalFilePath();
        return existing.isEmpty() ? canonicalDirOf(path) + QLatin1Char('/') + fi.fileName() : existing;
    };
    return canonical(fn) == canonical(userHomeDirPath + QStringLiteral("/viewer.cfg"));
}

bool ViewerState::setAsideOwnSettingsFile(const QString& fn)
{
    status(StartupFile::setAside(fn, tr("not a settings file")), mlWarning);
    if (LocalPath::exists(fn))
        return false;
    m_refusedFiles.remove(QFileInfo(fn).absoluteFilePath());
    return true;
}

QStringList ViewerState::exportSourcesInside(const QString& rootDir) const
{
    QStringList sources;
    for (int i = 0; i < LASfiles.count(); ++i)
        sources << LASfiles.GetNameAt(i);
    for (int i = 0; i < IMGfiles.count(); ++i)
        sources << IMGfiles.GetNameAt(i);
    sources << config.colorSchemeFile;
    if (mis)
        sources << mis->missionFileName();
    // The open project's own file, and the user's data folder (viewer.cfg, the sets file).
    sources << config_file;
    if (!userHomeDirPath.isEmpty())
        for (const QFileInfo& f : QDir(userHomeDirPath).entryInfoList(QDir::Files))
            sources << f.filePath();

    // The folder's own files go, and so does everything below the sub-folders it gets.
    auto isCleared = [&](const QString& path) {
        const QString dir = QFileInfo(path).absolutePath();
        if (dir == rootDir)
            return true;
        for (const QString& sub : StandaloneExportFolder::subFolders()) {
            const QString subDir = rootDir + "/" + sub;
            if (dir == subDir || dir.startsWith(subDir + "/"))
                return true;
        }
        return false;
    };
    QStringList inside;
    for (const QString& source : std::as_const(sources)) {
        if (source.isEmpty() || !LocalPath::exists(source))
            continue;
        const QString canonical = QFileInfo(source).canonicalFilePath();
        if (isCleared(canonical))
            inside << source;
    }
    return inside;
}

void ViewerState::prepareExportDirectory(const QString&, const QString& rootDir, const QString& confDir)
{
    status(QString("Preparing %1").arg(rootDir), mlInfo);
    // The earlier export stays until the new one is written: its files are replaced one by
    // one, and what the new one lacks goes afterwards (removeEarlierExport).
    for (const QString& sub : StandaloneExportFolder::subFolders())
        QDir().mkpath(rootDir + "/" + sub + "/");
    if (!applicationDirPath.isEmpty()) {
        const QDir appDir(applicationDirPath);
        for (const QFileInfo& f : appDir.entryInfoList({"*.cls"}, QDir::Files))
            copyForExport(f.filePath(), confDir + f.fileName());
    }
}

void ViewerState::copyForExport(const QString& from, const QString& to)
{
    QString why;
    if (!FileReplace::copyFile(from, to, &why)) {
        qDebug().noquote() << "not copied for the export:" << from << why;
        m_copyFailures << from;
    }
}

void ViewerState::writeSettingsPart(QSettings& qs, bool standalone, const QString& confDir)
{
    if (!standalone && m_windowLayout) {
        qs.setValue("MW/geometry", m_windowLayout->windowGeometry());
        qs.setValue("MW/windowState", m_windowLayout->windowState());
    }
    DisplayConfig::settingsTable().write(config, qs);
    if (standalone && !config.colorSchemeFile.isEmpty()) {
        const QString name = QFileInfo(config.colorSchemeFile).fileName();
        copyForExport(config.colorSchemeFile, confDir + name);
        qs.setValue(DisplayConfig::kSchemeFileKey, QString(".") + "/config/" + name);
    }
    firstRun = false;
    settingsTable().write(*this, qs);
    exportTable().write(*this, qs);
    qs.setValue("app_cache_dir", app_cache_dir);
    if (!standalone)
        historyTable().write(*this, qs);
}

bool ViewerState::writeDataPart(QSettings& qs, bool standalone, const QString& rootDir)
{
    qs.setValue("originX", coordInfo.GetOriginX());
    qs.setValue("originY", coordInfo.GetOriginY());
    qs.setValue("originZ", coordInfo.GetOriginZ());

    // Clouds and images share one shape: in an export only the shown ones are copied, and
    // the number in a copy's name is its place in the whole list.
    // A row the project lists and could not read is written as it was read; an export,
    // which copies files, names it as not copied.
    auto writeFiles = [&](ListEntries& list, ProjectRowKind kind, const char* array, const char* key,
                          const char* sub, bool worldFiles) {
        qs.beginWriteArray(array);
        int element = 0;
        QStringList listed;
        for (int i = 0; i < list.count(); ++i)
            listed << list.GetNameAt(i);
        const QStringList written = project.rowsToWrite(kind, listed);
        for (int i = 0; i < written.size(); ++i) {
            const QString path = written[i];
            if (!standalone) {
                qs.setArrayIndex(element++);
                qs.setValue(key, storedDataPath(path));
                // Beside the path: one the user switched off stays off when the project opens
                // again. One not read yet is as the project had it.
                const int at = list.indexOf(path);
                const bool off = project.keptSwitchedOff(kind, path)
                    || (at >= 0 && project.isRead(kind, path) && !list.isVisible(at));
                qs.setValue("Visible", !off);
                continue;
            }
            if (i >= list.count()) {
                m_copyFailures << path;
                continue;
            }
            if (!list.isVisible(i)) {
                m_leftOutOfExport << path;
                continue;
            }
            const QString name = QString::number(i + 1) + "_" + QFileInfo(path).fileName();
            const QString dest = rootDir + sub + name;
            status(QString("Copying %1 to %2").arg(path, dest), mlInfo);
            copyForExport(path, dest);
            if (LocalPath::exists(path + ".sgc"))
                copyForExport(path + ".sgc", dest + ".sgc");
            const QString world = worldFiles ? worldFileSuffix(path) : QString();
            if (!world.isEmpty() && LocalPath::exists(StringUtils::ChangeExtension(path, world)))
                copyForExport(StringUtils::ChangeExtension(path, world),
                              StringUtils::ChangeExtension(dest, world));
            qs.setArrayIndex(element++);
            qs.setValue(key, QString(".") + sub + name);
        }
        qs.endArray();
    };

    writeFiles(LASfiles, ProjectRowKind::Cloud, "Clouds", "cloud", "/cloud/", false);

    {
        // Every download row as it was read: one not read today keeps the box the project
        // gave it; one whose box is known to nobody is written without one (none invented).
        QStringList listed;
        for (int i = 0; i < srvDownloads.count(); ++i)
            listed << srvDownloads.GetNameAt(i);
        const QStringList written = project.rowsToWrite(ProjectRowKind::Download, listed);
        qs.remove("SrvDownloads"); // rewritten whole: no element keeps an earlier save's box
        qs.beginWriteArray("SrvDownloads");
        for (int i = 0; i < written.size(); ++i) {
            qs.setArrayIndex(i);
            qs.setValue("srvDownload", written[i]);
            const ListEntry* entry = srvDownloads.getListEntry(written[i]);
            const std::optional<SProjectRow> row = project.row(ProjectRowKind::Download, written[i]);
            SDoubleBBox box;
            if (entry && project.isRead(ProjectRowKind::Download, written[i]) && entry->GetBBox(box)) {
                // Absolute coordinates, shrunk by 0.1 so that the box reloads inside the data.
                SDoubleBBox out;
                out.m_XMin = box.m_XMin + coordInfo.GetOriginX() + 0.1;
                out.m_XMax = box.m_XMax + coordInfo.GetOriginX() - 0.1;
                out.m_YMin = box.m_YMin + coordInfo.GetOriginY() + 0.1;
                out.m_YMax = box.m_YMax + coordInfo.GetOriginY() - 0.1;
                out.m_ZMin = box.m_ZMin + coordInfo.GetOriginZ() + 0.1;
                out.m_ZMax = box.m_ZMax + coordInfo.GetOriginZ() - 0.1;
                GeometryQSSerializer::writeBBox(out, "bbox", qs);
            } else if (row && row->box) {
                GeometryQSSerializer::writeBBox(*row->box, "bbox", qs);
            }
        }
        qs.endArray();
    }

    writeFiles(IMGfiles, ProjectRowKind::Raster, "Images", "image", "/raster/", true);

    qs.beginWriteArray("WMSSources");
    for (int i = 0; i < WMSsources.count(); ++i) {
        qs.setArrayIndex(i);
        WMSsources.at(i)->srcDef.Write(qs);
        // Beside the definition, whose keys are the source's own: a source switched off
        // stays off when the project opens again.
        qs.setValue("Visible", WMSsources.at(i)->keptShown());
    }
    qs.endArray();

    writeServerConnections(qs);

    {
        const IProjectLoadTarget& target = projectLoadTarget();
        const QStringList files = project.rowsToWrite(ProjectRowKind::MarkerFile, target.markerFiles());
        // Rewritten whole: an element of an earlier save keeps no edited markers of its own.
        qs.remove("Marker files");
        qs.beginWriteArray("Marker files");
        for (int i = 0; i < files.size(); ++i) {
            qs.setArrayIndex(i);
            qs.setValue("markers", storedDataPath(files[i]));
            // A file whose markers were changed after it was read: the project keeps them, and
            // reads them in place of the file's, which stays as the user has it.
            QList<SProjectMarker> edited;
            if (target.editedMarkerFile(files[i], edited))
                writeProjectMarkers(qs, "edited", edited);
        }
        qs.endArray();
        writeProjectMarkers(qs, "Markers", target.unsavedMarkers());
    }

    QString missionFile = mis ? mis->missionFileName() : QString();
    if (missionFile.isEmpty() && !standalone)
        // A mission the project lists and could not read stays in it.
        missionFile = project.keysNotRead(ProjectRowKind::Mission).value(0);
    if (!standalone) {
        qs.setValue("Mission/MissionFile", storedDataPath(missionFile));
    } else if (!missionFile.isEmpty()) {
        // The mission stays in the export with what could be copied; the export's message
        // names each file that is not there.
        m_copyFailures << mis->copyDataFiles(rootDir + "/");
        qs.setValue("Mission/MissionFile", QFileInfo(missionFile).fileName());
    }

    qs.setValue("CoordinateSystem/EPSGCode", coordInfo.GetActiveEPSGCode());
    qs.setValue("CoordinateSystem/Description", coordInfo.GetActiveDescription());

    for (ProjectEntity* entity : projectEntities)
        entity->writeToSettings(qs);
    // A project read without cameras whose data no view has shown gets none: the window's
    // default camera is never stored for it.
    if (!project.camerasHeld())
        qs.remove("Cameras");
    return true;
}

void ViewerState::writeServerConnections(QSettings& qs)
{
    // Rewritten whole, so that no element of an earlier save keeps a password. Every
    // connection the project lists is written, whether or not its tick chooses it for
    // downloads: an open one as it is now, one not open (a login declined or failed, a
    // server away) as the project file gave it.
    qs.remove(kServerConnections);
    qs.beginWriteArray(kServerConnections);
    int element = 0;
    const auto writeKept = [&](const SProjectRow& row) {
        qs.setArrayIndex(element++);
        for (const auto& [key, value] : row.keptKeys)
            qs.setValue(key, value);
    };
    QSet<QString> live;
    for (int i = 0; QSCons && i < QSCons->count(); ++i) {
        const QString name = QSCons->name(i);
        live.insert(name);
        const std::optional<SProjectRow> row = project.row(ProjectRowKind::ServerConnection, name);
        if (row && !project.isRead(ProjectRowKind::ServerConnection, name) && !row->keptKeys.isEmpty()) {
            writeKept(*row);
            continue;
        }
        qs.setArrayIndex(element++);
        QSCons->writeRecord(i, qs);
        qs.remove("Pass");
        // Kept under the login the record names (its host, port and user, as just written).
        const QString pass = QSCons->password(i);
        if (!pass.isEmpty())
            m_secrets->store(serverSecretKey(readString(qs, "Host"), readString(qs, "Port"), readString(qs, "User")),
                             pass);
    }
    for (const SProjectRow& row : project.rows(ProjectRowKind::ServerConnection))
        if (!live.contains(row.key) && !row.keptKeys.isEmpty() && !project.isRead(row.kind, row.key))
            writeKept(row);
    qs.endArray();
}

void ViewerState::Load(const QString& fn, bool loadDataFiles)
{
    // A file that is no settings file (a cloud, a note opened by mistake) is not adopted:
    // the state keeps its file and settings, so the next save never writes INI text over it.
    // Read once: what is checked is what is loaded, and Qt never opens the path itself.
    SettingsCopy copy(fn, SettingsFileCheck::kMaxSettingsFileBytes);
    const SettingsFileCheck::Verdict verdict = SettingsFileCheck::check(copy);
    const QString unreadable = SettingsFileCheck::unreadableReason(fn, verdict, copy.scratchProblem());
    if (!unreadable.isEmpty()) {
        status(unreadable, mlError);
        // The user's own settings file is set aside, so that the next save starts it afresh;
        // any other file is never written into.
        const bool setAside = verdict == SettingsFileCheck::Verdict::OtherKind && isOwnSettingsFile(fn)
            && setAsideOwnSettingsFile(fn);
        if (!setAside)
            m_refusedFiles.insert(QFileInfo(fn).absoluteFilePath());
        return;
    }
    config_file = fn;
    QSettings& qs = copy.settings();

    exportTable().read(*this, qs);
    QString rootDir;
    if (standaloneConfiguration) {
        rootDir = canonicalDirOf(fn) + "/";
        // The export directory serves as the user data directory for the rest of the run;
        // the hosts the user accepted stay the user's: an export from elsewhere brings none.
        const QString approvals = m_wmsHosts.file();
        setUserHomeDirPath(rootDir);
        m_wmsHosts.useFile(approvals);
    }
    if (m_windowLayout) {
        m_windowLayout->restoreWindowGeometry(qs.value("MW/geometry").toByteArray());
        m_windowLayout->restoreWindowState(qs.value("MW/windowState").toByteArray());
    }
    readSettingsPart(qs, fn, rootDir);

    if (!loadDataFiles) {
        QString cacheDir = readString(qs, "app_cache_dir");
        if (cacheDir.isEmpty())
            cacheDir = app_cache_dir;
        if (cacheDir != AppLocations::oldTempCache())
            app_cache_dir = cacheDir;
    } else {
        readDataPart(qs, fn, rootDir);
    }
    // Every other value that was there and no number was not used (its default or nothing
    // stands instead): said once each, with the file, its key and its text.
    for (const QString& refused : SettingsIO::takeRefusedNumbers(qs))
        status(tr("%1: %2 is not a number: it is not used").arg(fn, refused), mlWarning);
}

void ViewerState::readSettingsPart(QSettings& qs, const QString& file, const QString& rootDir)
{
    // Texts are read as stored: QSettings gives them back unchanged, so a scheme file under
    // a non-ASCII path is found again.
    QStringList outOfRange;
    DisplayConfig::settingsTable().read(config, qs, &outOfRange);
    if (!rootDir.isEmpty() && !config.colorSchemeFile.isEmpty())
        config.colorSchemeFile = QFileInfo(rootDir + config.colorSchemeFile).canonicalFilePath();
    settingsTable().read(*this, qs, &outOfRange);
    historyTable().read(*this, qs, &outOfRange);
    for (const QString& line : std::as_const(outOfRange))
        status(tr("%1: %2").arg(file, line), mlWarning);
}

void ViewerState::readDataPart(QSettings& qs, const QString& file, const QString& rootDir)
{
    // The panel and its neighbours rebuild the data; without them nothing can be loaded.
    IProjectLoadTarget& target = projectLoadTarget();
    IViewManager& views = viewManager();
    m_projectOrigin = OriginClaim();
    coordInfo.Reset();
    const int epsg = readInt(qs, "CoordinateSystem/EPSGCode", 0);
    if (epsg > 0)
        coordInfo.SetActive(epsg);
    if (qs.contains("originX")) {
        // Each part a number: one that is missing or none is no origin, never 0.
        const std::optional<double> x = SettingsIO::realNumber(qs, "originX", false);
        const std::optional<double> y = SettingsIO::realNumber(qs, "originY", false);
        const std::optional<double> z = SettingsIO::realNumber(qs, "originZ", false);
        if (x && y && z && isUsableOrigin(*x, *y, *z))
            // The project is opened before the items it lists: its origin decides.
            m_projectOrigin = coordInfo.origins().openAt(*x, *y, *z);
        else
            // Every point is kept relative to the origin: with this one no view would show
            // anything. The first cloud loaded sets the origin instead.
            status(tr("%1: the origin (%2, %3, %4) is not a usable position and is ignored")
                       .arg(file, SettingsIO::storedText(qs, "originX"), SettingsIO::storedText(qs, "originY"),
                            SettingsIO::storedText(qs, "originZ")),
                   mlWarning);
    }

    const QString projectDir = canonicalDirOf(file);
    auto resolve = [&](const QString& stored) {
        return rootDir.isEmpty() ? readDataPath(stored, projectDir)
                                 : QFileInfo(rootDir + stored).canonicalFilePath();
    };

    bool warnError = true; // shared by all clouds: "Yes to all" clears it
    // The project's cameras show its clouds; a project without one shows them whole, as
    // clouds opened alone are shown.
    const bool hasCameras = readInt(qs, "Cameras/size", 0) > 0;
    project.setCamerasHeld(hasCameras);
    int n = SettingsIO::beginReadArray(qs, "Clouds");
    for (int i = 0; i < n; ++i) {
        qs.setArrayIndex(i);
        const QString stored = readString(qs, "cloud");
        if (stored.isEmpty())
            continue;
        const QString path = resolve(stored);
        status(tr("Reading point cloud file: %1").arg(path), mlInfo);
        // Projects of earlier versions keep no visibility: their clouds are shown.
        project.keepSwitchedOff(ProjectRowKind::Cloud, path, !qs.value("Visible", true).toBool());
        if (hasCameras)
            target.setAsProjectFile(path);
        target.addCloudToProject(path, warnError);
    }
    qs.endArray();

    // Each download is listed under its name: read from its cache when that is there, else
    // its box is asked of the project's connections again once they are back.
    QList<SDoubleBBox> boxes;
    n = SettingsIO::beginReadArray(qs, "SrvDownloads");
    for (int i = 0; i < n; ++i) {
        qs.setArrayIndex(i);
        const QString name = readString(qs, "srvDownload");
        if (name.isEmpty())
            continue;
        // A box only where its six values are numbers: a part that is none is no box (said),
        // never 0.
        std::optional<SDoubleBBox> box;
        if (qs.contains("bboxXMin")) {
            SDoubleBBox b;
            const std::pair<const char*, double*> parts[] = {
                {"bboxXMin", &b.m_XMin}, {"bboxXMax", &b.m_XMax}, {"bboxYMin", &b.m_YMin},
                {"bboxYMax", &b.m_YMax}, {"bboxZMin", &b.m_ZMin}, {"bboxZMax", &b.m_ZMax}};
            bool numbers = true;
            for (const auto& [key, value] : parts) {
                const std::optional<double> part = SettingsIO::realNumber(qs, key, false);
                numbers = numbers && part.has_value();
                *value = part.value_or(0);
            }
            if (numbers)
                box = b;
            else
                status(tr("%1: the box of the server download %2 is not six numbers: it is left out").arg(file, name),
                       mlWarning);
        }
        if (!target.addDownloadToProject(name, box) && box)
            boxes << *box;
    }
    qs.endArray();

    n = SettingsIO::beginReadArray(qs, "Images");
    for (int i = 0; i < n; ++i) {
        qs.setArrayIndex(i);
        const QString stored = readString(qs, "image");
        if (stored.isEmpty())
            continue;
        const QString path = resolve(stored);
        status(tr("Reading IMG file: %1").arg(path), mlInfo);
        project.keepSwitchedOff(ProjectRowKind::Raster, path, !qs.value("Visible", true).toBool());
        target.addImageToProject(path, true);
    }
    qs.endArray();

    QString missionFile = readString(qs, "Mission/MissionFile");
    if (!missionFile.isEmpty()) {
        if (!rootDir.isEmpty()) {
            const QStringList hits =
                DirectoryTools::scanDirForFiles(QDir(rootDir + "/mission/"), missionFile);
            if (hits.isEmpty()) {
                status(tr("Could not find mission file: %1").arg(missionFile), mlError);
                missionFile.clear();
            } else {
                missionFile = hits.first();
            }
        } else {
            missionFile = readDataPath(missionFile, projectDir);
        }
        if (!missionFile.isEmpty()) {
            status(tr("Reading mission: %1").arg(missionFile), mlInfo);
            target.readMissionFile(missionFile);
        }
    }

    readServerConnections(qs, boxes);

    QStringList markersLeftOut;
    n = SettingsIO::beginReadArray(qs, "Marker files");
    for (int i = 0; i < n; ++i) {
        qs.setArrayIndex(i);
        const QString path = readDataPath(readString(qs, "markers"), projectDir);
        if (path.isEmpty())
            continue;
        if (qs.contains("edited/size"))
            target.addEditedMarkerFile(path, readProjectMarkers(qs, "edited", markersLeftOut));
        else
            target.readMarkersFile(path);
    }
    qs.endArray();

    for (const SProjectMarker& m : readProjectMarkers(qs, "Markers", markersLeftOut))
        target.addUnsavedMarker(m);
    for (const QString& line : std::as_const(markersLeftOut))
        status(tr("%1: %2").arg(file, line), mlWarning);
    // What was just read is what the project holds: no marker is changed yet.
    target.markerEditsKept();

    n = SettingsIO::beginReadArray(qs, "WMSSources");
    for (int i = 0; i < n; ++i) {
        qs.setArrayIndex(i);
        wmssourcedef def;
        def.Read(qs);
        status(tr("Reading WMS source: %1").arg(def.name), mlInfo);
        // Projects of earlier versions keep no visibility: their sources are shown.
        target.addWmsSource(def, qs.value("Visible", true).toBool());
    }
    qs.endArray();

    for (ProjectEntity* entity : projectEntities)
        entity->readFromSettings(qs);
    // What was just read is what the project holds.
    project.workKept();

    views.requestFullRenderAllViews(true);
    target.syncDisplayModeSelector();
}

void ViewerState::readServerConnections(QSettings& qs, QList<SDoubleBBox>& boxes)
{
    QStringList names;
    const int n = SettingsIO::beginReadArray(qs, kServerConnections);
    qDebug() << "Server connection count = " << n;
    for (int i = 0; i < n; ++i) {
        qs.setArrayIndex(i);
        SServerConnectionRequest r;
        r.name = readString(qs, "Name");
        r.host = readString(qs, "Host");
        r.port = readString(qs, "Port");
        r.user = readString(qs, "User");
        r.currentProject = readString(qs, "Project");
        r.overviewNumber = readString(qs, "ovNr");
        // The password is the one this user stored for this very host, port and user.
        // Files of older versions hold one in clear: it is offered only where the user has
        // none, never stored, and the window asks before it is sent to a host the user has
        // not logged in to.
        const std::optional<QString> stored = m_secrets->retrieve(serverSecretKey(r.host, r.port, r.user));
        r.knownLogin = stored.has_value();
        r.password = stored.value_or(readString(qs, "Pass"));
        status(tr("Reading Server connection: %1").arg(r.name), mlInfo);
        // Its row, with what the file holds of it, stays whether or not it opens today.
        QList<QPair<QString, QVariant>> kept;
        for (const QString& key : qs.allKeys())
            if (key != QLatin1String("Pass"))
                kept.append({key, qs.value(key)});
        project.listRow(ProjectRowKind::ServerConnection, r.name, ProjectRowState::Waiting,
                        tr("waiting for the server %1, port %2").arg(r.host, r.port));
        project.setKeptKeys(ProjectRowKind::ServerConnection, r.name, kept);
        projectLoadTarget().openServerConnection(r);
        names << r.name;
    }
    qs.endArray();
    projectLoadTarget().downloadBoxesWhenConnected(names, boxes);
}
