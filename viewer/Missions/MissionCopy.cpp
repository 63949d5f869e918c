// The standalone copy of a mission's files: the mission folder with its image list and
// calibrations, the camera folders, and the SBET, TRJ and video folders beside it. Names
// taken from the mission file (calibrations, camera folders) may point anywhere: a copy
// whose destination would lie outside the chosen folder is refused.
#include "Missions/Mission.h"

#include "Common/LocalPath.h"
#include "Common/FileReplace.h"
#include "Common/INotifier.h"
#include "Common/StringUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// The entry as a path below `root`, or empty when it leads out of it (an absolute path,
// a drive, or enough ".." to climb out).
QString pathBelow(const QString& root, QString entry)
{
    entry = withSlashes(entry);
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    if (entry.isEmpty() || QDir::isAbsolutePath(entry) || entry.startsWith(QLatin1Char('/'))
        || drive.match(entry).hasMatch())
        return QString();
    const QString cleanRoot = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
    const QString target = QDir::cleanPath(cleanRoot + QLatin1Char('/') + entry);
    if (target != cleanRoot && !target.startsWith(cleanRoot + QLatin1Char('/')))
        return QString();
    return target;
}

} // namespace

void Mission::status(const QString& text, MessageLevel level)
{
    if (m_notifier)
        m_notifier->showStatus(text, level);
}

QStringList Mission::copyDataFiles(const QString& destDirIn)
{
    QString destDir = destDirIn;
    if (!destDir.endsWith(QLatin1Char('/')))
        destDir += QLatin1Char('/');
    const QString missionDir = destDir + QStringLiteral("mission");
    QDir().mkpath(missionDir);

    // A file that is missing or cannot be copied does not stop the rest: the export keeps the
    // mission with what exists, and the caller names what is not there.
    QStringList notCopied;
    const auto copyOne = [&](const QString& source, const QString& target, const QString& failure) {
        QString why;
        if (FileReplace::copyFile(source, target, &why))
            return;
        status(failure, mlError);
        notCopied << (LocalPath::exists(source) ? QStringLiteral("%1 (%2)").arg(source, why)
                                                : tr("%1 (missing)").arg(source));
    };

    const QString missionCopy = missionDir + QLatin1Char('/') + QFileInfo(missionFileName_).fileName();
    copyOne(missionFileName_, missionCopy, tr("Error copying to ") + missionCopy);
    const QString sgc = missionFileName_ + QStringLiteral(".sgc");
    copyOne(sgc, missionCopy + QStringLiteral(".sgc"),
            tr("Error while copying %1 to %2").arg(sgc, missionCopy + QStringLiteral(".sgc")));
    const QString listCopy = missionDir + QLatin1Char('/') + QFileInfo(imageListFileName).fileName();
    copyOne(imageListFileName, listCopy, tr("Error while copying %1 to %2").arg(imageListFileName, listCopy));

    const QString up = QFileInfo(missionStartDir + QStringLiteral("/..")).absoluteFilePath();
    struct Folder {
        const char* name;
        const char* suffix;
        const char* none;
    };
    for (const Folder& f : {Folder{"sbet", "out", QT_TR_NOOP("No SBET (out) file found")},
                            Folder{"trajectory", "trj", QT_TR_NOOP("No Trajectory (trj) file found")},
                            Folder{"video", "webm", QT_TR_NOOP("No Video (webm) file found")}}) {
        const QString source = directoryNoCase(up, QString::fromLatin1(f.name));
        if (StringUtils::CopyFiles(source, destDir + QString::fromLatin1(f.name), {QString::fromLatin1(f.suffix)}) == 0)
            status(tr(f.none), mlInfo);
    }

    for (const CameraInfo& camera : cameraInfo) {
        // The loader reads the calibration by the same path.
        const QString calPath = missionStartDir + QLatin1Char('/') + withSlashes(camera.CalFile);
        const QString calSource = QFileInfo(calPath).canonicalFilePath();
        const QString calTarget = pathBelow(missionDir, camera.CalFile);
        if (calTarget.isEmpty()) {
            status(tr("%1 not copied: it would be written outside %2").arg(camera.CalFile, missionDir), mlError);
        } else {
            QDir().mkpath(QFileInfo(calTarget).absolutePath());
            copyOne(calSource.isEmpty() ? calPath : calSource, calTarget,
                    tr("Error while copying %1 to %2").arg(calPath, calTarget));
        }
        for (const QString& entry : camera.Directories) {
            QString relative = withSlashes(entry);
            // The folder part: the entry itself when it names a folder.
            if (!QFileInfo(missionStartDir + QLatin1Char('/') + relative).isDir())
                relative = QFileInfo(relative).path();
            const QString target = pathBelow(missionDir, relative);
            if (target.isEmpty()) {
                status(tr("%1 not copied: it would be written outside %2").arg(entry, missionDir), mlError);
                continue;
            }
            const QString sourceFolder = QDir::cleanPath(missionStartDir + QLatin1Char('/') + relative);
            if (StringUtils::CopyFiles(sourceFolder, target, {}) == 0)
                status(tr("No files found in %1").arg(sourceFolder), mlInfo);
        }
    }
    return notCopied;
}
