#include "PointsConversion/CloudFileConverter.h"

#include "Common/LocalPath.h"
#include "PointsConversion/CloudFile.h"
#include "PointsConversion/detail/ConversionFailure.h"
#include "PointsConversion/detail/PointBlock.h"
#include "PointsConversion/detail/PointSource.h"
#include "PointsConversion/detail/SourceLook.h"

#include "Common/CrsDefinition.h"
#include "Common/RegularFile.h"
#include "las/LasCrs.h"
#include "las/LasReader.h"
#include "Tools/ProjSession.h"
#include "fileio/SafeFileWriter.h"
#include "PointsInternal/CacheBuildLock.h"
#include "PointsInternal/CacheCheck.h"
#include "PointsInternal/CacheMerger.h"
#include "pointread/CacheOrigin.h"
#include "pointread/ReadChanges.h"
#include "PointsInternal/CacheVersionFile.h"
#include "PointsInternal/CubeCacheWriter.h"
#include "PointsInternal/CubeCounter.h"
#include "PointsInternal/ServerDownloadList.h"
#include "PointsInternal/SourceStamp.h"
#include "PointsInternal/cacheTools.h"

#include "Settings/ViewerState.h"

#include "Common/CheckDiskSpace.h"
#include "Common/ErrorText.h"
#include "Common/LogCategories.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStorageInfo>
#include <QThreadPool>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

SConversionSettings SConversionSettings::fromAppState()
{
    SConversionSettings s;
    s.removeNoise = appstate.removeNoise;
    s.minPtsPercentNoise = std::max(0.0, appstate.minPtsPercentNoise);
    s.pointNoiseCounter = std::max(0, appstate.pointNoiseCounter);
    s.lowDiskSpaceGB = appstate.lowDiskSpaceGB;
    return s;
}

CloudFileConverter::CloudFileConverter()
{
    // The queue owns the job and deletes it when its entry leaves the queue: the pool must
    // not free it while the queue still reads its progress.
    setAutoDelete(false);
}

CloudFileConverter::~CloudFileConverter()
{
    std::unique_lock lock(m_runMutex);
    m_runDone.wait(lock, [this] { return !m_submitted || m_done; });
}

void CloudFileConverter::SetInternalDataFromCloud(CloudFile* cl)
{
    m_pureCatcheFile = cl->isPureCatcheCloud();
    m_fileToConvert = cl->getFileName();
    m_type = cl->getType();
    m_internalNameHdr = cl->internalNameHdr;
    m_internalNameXYZ = cl->internalNameXYZ;
    m_internalNameBBox = cl->internalNameBBox;
    m_internalNameHistogram = cl->internalNameHistogram;
    m_internalNameClassList = cl->internalNameClassList;
    m_settings = SConversionSettings::fromAppState();
    m_projDirectory = appstate.coordInfo.csTable.applicationDirectory();
}

void CloudFileConverter::setSource(EntryType type, const QString& fileName,
                                   const QString& cacheBase, bool pureCacheFile)
{
    m_type = type;
    m_fileToConvert = fileName;
    m_pureCatcheFile = pureCacheFile;
    m_internalNameXYZ = cacheBase;
    m_internalNameHdr = cacheBase + ".hdr";
    m_internalNameBBox = cacheBase + ".box";
    m_internalNameHistogram = cacheBase + ".hist";
    m_internalNameClassList = cacheBase + ".classList";
}

void CloudFileConverter::startOn(QThreadPool* pool)
{
    {
        std::lock_guard lock(m_runMutex);
        m_submitted = true;
    }
    pool->start(this);
}

bool CloudFileConverter::isDone()
{
    std::lock_guard lock(m_runMutex);
    return m_done;
}

bool CloudFileConverter::sourceIsAFile()
{
    // A cache-only cloud and a server download have no source file of their own here.
    if (m_type == etLoaded || m_pureCatcheFile || m_fileToConvert.isEmpty())
        return true;
    switch (lookAtSource(m_fileToConvert, [this] { return stopped(); })) {
    case SourceLook::Usable: return true;
    case SourceLook::Stopped: return false;
    case SourceLook::NotAFile: break;
    }
    emit error(notARegularFileText(m_fileToConvert)
               + tr(": a point cloud is converted from a file it can read to its end."));
    return false;
}

bool CloudFileConverter::takeBuildLock(CacheBuildLock& lock)
{
    // Another viewer building this cache owns it until it is whole: this job waits, then
    // finds the cache valid and uses it. Without a writable folder there is no lock to take;
    // the job goes on, so a cache that is already there is still used, and a build fails
    // saying the folder cannot be written.
    const CacheBuildLock::Result taken = lock.acquire([this] { return stopped(); }, [this] {
        emit progressChanged(tr("[waiting for another viewer building this cache]"), m_fileToConvert);
    });
    return taken != CacheBuildLock::Result::Stopped;
}

std::optional<LinearUnit> CloudFileConverter::declaredUnitOf(const QString& lasFile, const QString& projDirectory)
{
    LasCrs crs;
    try {
        crs = LasReader(LocalPath::toBytes(lasFile).toStdString(), LasReader::Open::HeaderOnly).crs();
    } catch (const std::exception&) {
        return std::nullopt; // the conversion says why it cannot be read
    }
    const auto unitOf = [&projDirectory](const QString& definition) -> std::optional<LinearUnit> {
        ProjSession proj;
        proj.setSearchDirectory(projDirectory);
        const projPJ system = proj.prepare(definition);
        if (!system)
            return std::nullopt;
        return proj.linearUnit(system);
    };
    if (!crs.wkt.empty()) {
        // PROJ reads only what the file's judge built of the text, never the text itself.
        CrsDefinition::Judge judge(lasFile);
        const CrsDefinition::Judge::System system = judge.system(QString::fromStdString(crs.wkt));
        return system.definition.isEmpty() ? std::nullopt : unitOf(system.definition);
    }
    if (const std::optional<int> code = crs.epsgCode())
        return unitOf(QStringLiteral("EPSG:%1").arg(*code));
    // A system of its own (no code) may still name its unit: ProjLinearUnitsGeoKey.
    constexpr std::uint16_t kProjLinearUnits = 3076;
    if (const LasGeoKey* key = crs.findKey(kProjLinearUnits); key && key->tiffTagLocation == 0) {
        struct Known {
            std::uint16_t code;
            double metres;
        };
        for (const Known k : {Known{9001, 1.0}, Known{9002, 0.3048}, Known{9003, 1200.0 / 3937.0}})
            if (key->valueOffset == k.code)
                return LinearUnit::fromAxis(k.metres, QString(), false);
    }
    return std::nullopt;
}

void CloudFileConverter::run()
{
    try {
        CacheBuildLock lock(m_internalNameXYZ);
        if (stopped() || !sourceIsAFile() || (!m_internalNameXYZ.isEmpty() && !takeBuildLock(lock))) {
            // stopped (before the pool ran it, or while it waited), or said why not
        } else {
            if (m_type == etLAS) {
                const std::optional<LinearUnit> unit = declaredUnitOf(m_fileToConvert, m_projDirectory);
                emit unitDeclared(unit ? unit->symbol : QString(), unit ? unit->metres : 0.0, unit.has_value());
                processLASFormat();
            } else if (m_type == etLoaded) {
                processTarselFormat();
            } else {
                processASCIIFormat();
            }
        }
    } catch (const CacheWriteFailure& e) {
        setWriter(nullptr);
        // The writer removed the new cache's files when it failed (an earlier cache stays):
        // the space they took is free again.
        const QString reason = describeWriteFailure(QFileInfo(m_internalNameXYZ).path(),
                                                    userErrorText(e, m_fileToConvert), e.systemError());
        emit error(tr("Unable to write the cache of %1: %2").arg(m_fileToConvert, reason));
    } catch (const std::bad_alloc&) {
        setWriter(nullptr);
        reportReadFailure(QString(), true);
    } catch (const std::system_error& e) {
        // A thread the conversion could not start (EAGAIN: no memory for its stack) is memory
        // short, not a file that cannot be read.
        setWriter(nullptr);
        const bool memory = isMemoryShortage(e);
        reportReadFailure(memory ? QString() : userErrorText(e, m_fileToConvert), memory);
    } catch (const CubeLimitExceeded& e) {
        reportConversionFailure(e);
    } catch (const std::range_error& e) {
        reportConversionFailure(e);
    } catch (const std::logic_error& e) {
        reportConversionFailure(e);
    } catch (const std::exception& e) {
        setWriter(nullptr);
        reportReadFailure(userErrorText(e, m_fileToConvert), false);
    }
    emit finished();
    // Last touch of the job on this thread: notified under the lock, so a destructor waiting
    // in another thread cannot run before the lock is released.
    std::lock_guard lock(m_runMutex);
    m_done = true;
    m_runDone.notify_all();
}

QString CloudFileConverter::describeWriteFailure(const QString& folder, const QString& what, int systemError)
{
    // The system's own words for these are often "Unknown error" or the name of another
    // failure: say what the user can act on, and keep the file and the detail after it. The
    // disk is full only when the system said so: the space free once the new cache's files
    // are gone again says nothing of why a write failed.
    const QFileInfo folderInfo(folder);
    const QStorageInfo storage(folderInfo.isDir() ? folder : QFileInfo(folder).path());
    if (!folderInfo.isDir() || !folderInfo.isWritable() || (storage.isValid() && storage.isReadOnly()))
        return tr("the cache folder %1 cannot be written.\n%2").arg(folder, what);
    if (systemError == ENOSPC)
        return tr("the disk holding %1 is full.\n%2").arg(folder, what);
    return what;
}

void CloudFileConverter::reportConversionFailure(const std::exception& e)
{
    // The source was read, the disk took what was written: the cloud itself cannot be made
    // into a cache (too many cubes, a coordinate without a cube index). It stays listed.
    setWriter(nullptr);
    emit error(tr("Unable to convert %1: %2").arg(m_fileToConvert, userErrorText(e, m_fileToConvert)));
}

void CloudFileConverter::reportReadFailure(const QString& reason, bool outOfMemory)
{
    // Memory short is no fault of the file: said as what it is, and the file stays listed to
    // be opened again when there is more.
    QString text = outOfMemory ? tr("Not enough memory to convert %1: the program could not get the memory the "
                                    "conversion needs. Close other programs or open fewer clouds at once, then open "
                                    "it again.")
                                     .arg(m_fileToConvert)
                               : tr("Unable to open/read file: %1").arg(m_fileToConvert);
    if (!reason.isEmpty())
        text += "\n" + reason;
    emit error(text);
}

void CloudFileConverter::setEndFlag(bool value)
{
    if (!value) {
        m_endFlag.store(0);
        return;
    }
    m_endFlag.store(1);
    {
        std::lock_guard lock(m_writerMutex);
        if (m_writer)
            m_writer->stop();
    }
    emit setEndFlagRandomizer();
}

void CloudFileConverter::setWriter(CubeCacheWriter* writer)
{
    std::lock_guard lock(m_writerMutex);
    m_writer = writer;
    if (m_writer && stopped())
        m_writer->stop();
}

void CloudFileConverter::randomizerState(int all, int currentPart)
{
    m_cubeCount.store(all);
    m_currentCube.store(currentPart);
}

void CloudFileConverter::mergeProgress(int percent)
{
    emit progressChanged(tr("[2/2 - %1%]").arg(percent), m_fileToConvert);
}

void CloudFileConverter::setPrec(int percent)
{
    m_prec.store(std::clamp(percent, 0, 255));
}

void CloudFileConverter::processTarselFormat()
{
    if (m_fileToConvert.isEmpty()) {
        emit error(tr("No filename specified"));
        return;
    }
    mergeProgress(0);
    // The download's name is the entry's file name without ".hdr"; the server binding wrote
    // the list of its delivered files under that name beside the downloads.
    const QString name = QFileInfo(m_fileToConvert).completeBaseName();
    const QString downloads = cacheTools::cacheRoot() + "/VexalServerCache/Downloaded/";
    QString listFile;
    QStringList entries;
    if (ServerDownloadList::isSafeName(name)) {
        listFile = ServerDownloadList::listPath(downloads, name);
        if (LocalPath::exists(listFile))
            entries = ServerDownloadList::read(listFile);   // a broken list is reported by run()
    }
    QStringList cubes;
    for (const QString& entry : std::as_const(entries)) {
        const QFileInfo info(entry);
        if (info.suffix() == "cache")
            cubes << info.fileName();
    }
    // The target is where the entry's own cloud file looks for its cache.
    const QString target = cacheTools::getEncryptedFileName(name + ".hdr");
    // A list already consumed (the entry read again) merges nothing and keeps the cache
    // merged before.
    if (!cubes.isEmpty()) {
        CacheMerger merger;
        connect(&merger, &CacheMerger::progress, this, &CloudFileConverter::mergeProgress, Qt::DirectConnection);
        const SMergeReport report = merger.merge(cubes, target, true);
        if (!report.errors.isEmpty()) {
            // The list stays, so reading the entry again retries the merge.
            reportReadFailure(report.problems(), false);
            return;
        }
        if (!report.isComplete())
            emit publishPossibilityPointCloudError(
                tr("The server download %1 is incomplete:\n%2").arg(name, report.problems()), mlWarning);
    }
    if (!listFile.isEmpty())
        QFile::remove(listFile);
    if (!cacheIsWhole(false))
        return;
    emit converted(m_fileToConvert);
}

bool CloudFileConverter::reuseCache(bool lookAtEditMarker)
{
    if (m_cacheFoundDamaged)
        return false;
    if (lookAtEditMarker && sayEditsLeft())
        return false;
    if (!LocalPath::isFile(m_internalNameHdr))
        return false;
    QFile hdr(m_internalNameHdr);
    if (!hdr.open(QIODevice::ReadOnly)) {
        emit error(tr("Unable to open file: ") + m_internalNameHdr);
        return true;
    }
    RegularFile source(m_fileToConvert);
    if (!source.open(QIODevice::ReadOnly)) {
        emit error(source.problemText());
        return true;
    }
    if (hdr.read(kHeaderBytes) != source.read(kHeaderBytes))
        return false;
    // The first bytes say little of a text cloud, which may grow without its first line
    // changing: a stamp of another size or time means another source.
    if (!SourceStamp::matches(m_internalNameXYZ, m_fileToConvert))
        return false;
    if (!cacheIsWhole(true))
        return false;
    emit converted(m_fileToConvert);
    return true;
}

bool CloudFileConverter::cacheIsWhole(bool fromSource)
{
    const QFileInfo base(m_internalNameXYZ);
    const cacheTools::CubeNaming naming =
        m_type == etLoaded ? cacheTools::CubeNaming::Merged : cacheTools::CubeNaming::Built;
    const CacheCheck::Verdict verdict = CacheCheck::check(base.path(), base.fileName(), naming);
    if (verdict.whole()) {
        emit cacheChecked(verdict.record);
        return true;
    }
    qWarning() << "CloudFileConverter - the cache of" << m_fileToConvert << "is garbled:" << verdict.text();
    if (fromSource) {
        emit publishPossibilityPointCloudError(rebuildNotice(m_fileToConvert, verdict.text()), mlWarning);
        // A text cloud's cache is reused with its marker: the edits it held go with it.
        if (const auto mark = cacheTools::readEditMarker(m_internalNameXYZ);
            mark && mark->state != cacheTools::SEditMark::State::LetGo)
            emit editsNotice(editsLostNotice(m_fileToConvert, mark->points.value_or(0)));
        emit cacheRepairStarted();
    } else
        emit publishPossibilityPointCloudError(
            tr("The cache of %1 is damaged, nothing is drawn from it: %2").arg(m_fileToConvert, verdict.text()),
            mlError);
    return false;
}

QString CloudFileConverter::rebuildNotice(const QString& fileName, const QString& problem)
{
    return tr("The cache of %1 is damaged (%2); it is built again from the file.").arg(fileName, problem);
}

QString CloudFileConverter::editsLostNotice(const QString& fileName, qint64 points)
{
    const QString text = tr("The class edits of %1 not yet saved into the file are lost: its cache was damaged.").arg(fileName);
    return points > 0 ? text + " " + tr("They changed the classes of %1 points.").arg(points) : text;
}

QString CloudFileConverter::editsLeftNotice(const QString& fileName, const cacheTools::SEditMark& mark)
{
    using State = cacheTools::SEditMark::State;
    const QString rebuilt = tr("Its cache is built again from the file.");
    const QString shown = LocalPath::shown(fileName);
    if (mark.state == State::LetGo)
        return {};
    if (mark.state == State::Saving) {
        const QString ended = tr("The program ended while it saved the class edits of %1 into the file").arg(shown);
        const QString points = mark.points && *mark.points > 0
            ? " " + tr("They changed the classes of %1 points.").arg(*mark.points)
            : QString();
        // The save puts a new file in the source's place: another file number there is the
        // new file, whole.
        const std::optional<quint64> now = cacheTools::fileNumber(fileName);
        if (!mark.sourceFile || !now)
            return ended + tr(": the file holds all of them or none.") + " " + rebuilt;
        if (*now != *mark.sourceFile)
            return ended + tr(": the file holds all of them, saved.") + points + " " + rebuilt;
        return ended + tr(", before the file was replaced: the file holds none of them, and they are lost.") + points
            + " " + rebuilt;
    }
    const QString points = mark.points && *mark.points > 0
        ? " " + tr("They changed the classes of %1 points.").arg(*mark.points)
        : QString();
    // A file replaced since the edits were marked may hold them: a save whose own mark could
    // not be written (its cache's disk full or read-only) leaves only this one.
    const std::optional<quint64> now = cacheTools::fileNumber(fileName);
    if (mark.sourceFile && now && *now != *mark.sourceFile)
        return tr("The class edits of %1 were waiting to be saved when the program ended, and the file was replaced "
                  "after they were made: it may hold them, or not.")
                   .arg(shown)
            + points + " " + rebuilt;
    return tr("The class edits of %1 were not saved into the file before the program ended: they are lost.").arg(shown)
        + points + " " + rebuilt;
}

bool CloudFileConverter::sayEditsLeft()
{
    const std::optional<cacheTools::SEditMark> mark = cacheTools::readEditMarker(m_internalNameXYZ);
    if (!mark)
        return false;
    // The copy a killed save left beside the source is the program's own (its marker says the
    // program held edits of the file, whose save may have begun even where its own mark could
    // not be written): cleared now, under the writer's lock and by its rule, not at the next
    // save.
    if (mark->state != cacheTools::SEditMark::State::LetGo)
        SafeFileWriter::removeLeftovers(LocalPath::toBytes(m_fileToConvert).toStdString());
    // Only a cloud opened anew meets a marker: the window that made one builds the cache
    // again only once it let the edits go (CloudFile::cacheFoundDamaged).
    if (const QString notice = editsLeftNotice(m_fileToConvert, *mark); !notice.isEmpty())
        emit editsNotice(notice);
    return true;
}

void CloudFileConverter::removeStaleCache()
{
    const QFileInfo base(m_internalNameXYZ);
    if (!base.fileName().isEmpty() && !cacheTools::removeCacheFiles(base.path(), base.fileName()))
        qWarning() << "CloudFileConverter - the stale cache" << m_internalNameXYZ
                   << "could not be removed whole; the new one replaces it";
    // Built by this build from now on: an earlier build's name no longer excuses a missing record.
    if (!base.fileName().isEmpty())
        CacheVersionFile::forgetEarlier(LocalPath::folderOf(LocalPath::folderOf(m_internalNameXYZ)), base.fileName());
}

bool CloudFileConverter::commitCache(CubeCacheWriter& writer, const SCacheBox& box,
                                     const QVector<int>& classes)
{
    RegularFile source(m_fileToConvert);
    if (!source.open(QIODevice::ReadOnly)) {
        writer.abort();
        emit error(source.problemText());
        return false;
    }
    const QByteArray header = source.read(kHeaderBytes);
    source.close();
    const QString format = m_type == etLoaded ? QStringLiteral("[3/3 - %1/%2]") : QStringLiteral("[2/2 - %1/%2]");
    const auto progress = [this, &format](int all, int current) {
        randomizerState(all, current);
        emit progressChanged(format.arg(current).arg(all), m_fileToConvert);
    };
    writer.randomizer().setProgress(progress);
    bool complete = false;
    asCacheWrite([&] {
        complete = writer.commit(box, classes, header, m_fileToConvert, m_type == etLoaded, m_sourceStamp);
    });
    if (!complete || stopped())
        return false;
    // Opened as any cache is, on this thread: the record its check reads is what the cubes are
    // proven by.
    if (!cacheIsWhole(false))
        return false;
    emit converted(m_fileToConvert);
    return true;
}

bool CloudFileConverter::finishFirstPass(CubeCacheWriter& writer, SPointBlock* points,
                                         bool haveOrigin, bool stoppedInPass)
{
    if (stoppedInPass || stopped()) {
        if (haveOrigin)
            writer.abort();
        return false;
    }
    if (!haveOrigin) {
        // No point was kept (every record noise, or no line a point): no values to make a
        // summary from, so no cache.
        emit error(tr("No points left to convert in file: %1").arg(m_fileToConvert));
        return false;
    }
    if (points)
        points->writeTo(writer);
    emit progressChanged(tr("[reorder]"), m_fileToConvert);
    return true;
}

void CloudFileConverter::convertPoints(PointSource& source)
{
    const QFileInfo base(m_internalNameXYZ);
    // Taken before the first point is read: a source that changes while it is converted
    // leaves a stamp that no longer matches, and is converted again next time.
    m_sourceStamp = SourceStamp::of(m_fileToConvert);
    CubeCacheWriter writer(base.path(), base.fileName());
    writer.setHighestClass(source.highestClass());
    setWriter(&writer);
    const auto unregister = qScopeGuard([this] { setWriter(nullptr); });

    // The cube edge may come from what the source declares: a pass whose points give another
    // edge runs again with theirs, so the cache is the one their own edge makes.
    std::unique_ptr<SPassStats> passStats;
    SVector3d origin;
    // The colours are cached by a depth taken from a sample: a pass whose points need another
    // (colours only after the sample's black ones, 16-bit ones past 8-bit-looking ones) runs
    // again with theirs, once, so that the cache shows every point as the survey holds it.
    bool depthFromPoints = false;
    // Said once, after the last pass, converted or not, and before the cloud is converted; of
    // a pass that made the cache (`cached`), also what the cache does not hold of the records
    // taken, in the converter's words for its caches.
    const auto sayPassNotice = [&](bool cached) {
        QStringList said;
        if (const QString notice = source.passNotice(); !notice.isEmpty())
            said << notice;
        if (cached && passStats->channelsDropped > 0)
            said << ReadChanges::recordChangeText(CCPoint::kScannerChannelDropped, qint64(passStats->channelsDropped),
                                                  qint64(passStats->kept));
        if (!said.isEmpty() && !stopped())
            emit publishPossibilityPointCloudError(
                tr("%1: %2").arg(QFileInfo(m_fileToConvert).fileName(), said.join(QStringLiteral("; "))), mlWarning);
    };
    for (;;) {
        passStats = std::make_unique<SPassStats>(source.countsIntensities());
        try {
            if (!firstPass(source, writer, *passStats, origin)) {
                sayPassNotice(false);
                return;
            }
        } catch (const ExtentBeyondDeclared&) {
            writer.abort();
            source.measureCubeEdge();
            continue;
        } catch (const CubeLimitExceeded&) {
            // Too many cubes for a declared edge: the points' own extent decides.
            if (!source.measureCubeEdge())
                throw;
            continue;
        }
        if (!source.keepsCubeEdge()) {
            writer.abort();
            continue;
        }
        const std::array<quint16, 3>& most = passStats->colourMax;
        const ConversionRules::ColorDepth depth = PointColours::depthOf(most[0], most[1], most[2]);
        if (depth == source.colorDepth() || depthFromPoints || passStats->kept == 0)
            break;
        qCDebug(lcConversion) << "CloudFileConverter - the colours of" << m_fileToConvert
                              << "need another depth than their sample gave: converted again";
        depthFromPoints = true;
        source.takeColorDepth(depth);
        writer.abort();
    }
    const SPassStats& stats = *passStats;
    sayPassNotice(true);
    {
        const double lo[3] = {stats.minX, stats.minY, stats.minZ};
        const double hi[3] = {stats.maxX, stats.maxY, stats.maxZ};
        const std::array<double, 3> step = source.coordinateStep();
        const QString spread = CacheOrigin::spreadText(origin, lo, hi, step.data());
        if (!spread.isEmpty() && stats.kept > 0)
            emit publishPossibilityPointCloudError(tr("%1: %2").arg(QFileInfo(m_fileToConvert).fileName(), spread),
                                                   mlWarning);
    }

    SCacheBox box;
    QString reason;
    if (!source.summarise(stats, m_settings, box, reason)) {
        emit error(reason);
        return;
    }
    box.pointsCount = qint64(stats.kept);
    box.bbox.m_XMin = stats.minX;
    box.bbox.m_YMin = stats.minY;
    box.bbox.m_XMax = stats.maxX;
    box.bbox.m_YMax = stats.maxY;
    box.origin = origin;
    box.cubeSize = source.cubeEdge();
    QVector<int> classes;
    for (size_t c = 0; c < stats.classes.size(); ++c) {
        if (stats.classes[c])
            classes.append(int(c));
    }
    if (!commitCache(writer, box, classes))
        return;
    const std::optional<quint64> declared = source.declaredPoints();
    if (declared && *declared - stats.noise != stats.kept) {
        emit publishPossibilityPointCloudError(tr("In the file ") + QFileInfo(m_fileToConvert).fileName()
                                                   + tr(" sum of points is not correct. The file may have errors"),
                                               mlWarning);
    }
}

void CloudFileConverter::countCubes(PointSource& source, CubeCacheWriter& writer)
{
    // Noise left out changes what each cube gets, and maybe the origin: only a build of every
    // record is counted.
    const LasReader* records = source.recordsAt();
    if (!records || m_settings.removeNoise)
        return;
    const int threads = int(std::max(1u, std::thread::hardware_concurrency()));
    // Null when the records cannot all be read or need too many cubes: the build says so.
    if (const auto counted = CubeCounter::count({records}, source.cubeEdge(), writer.basePath(), threads)) {
        writer.expectCubes(*counted);
        // The count read every record: its colours decide the depth, before any is cached.
        if (!counted->colourMaxima.empty()) {
            const auto& most = counted->colourMaxima.front();
            source.takeColorDepth(PointColours::depthOf(most[0], most[1], most[2]));
        }
    }
}

bool CloudFileConverter::firstPass(PointSource& source, CubeCacheWriter& writer, SPassStats& stats,
                                   SVector3d& origin)
{
    if (const LasReader* records = source.recordsAt(); records && !m_settings.removeNoise)
        return firstPassOfRecords(source, *records, writer, stats, origin);
    const SPassRules rules{m_settings.removeNoise, source.colorDepth()};
    // One block filled here while the writer's thread builds the ones queued before it.
    std::vector<std::unique_ptr<SPointBlock>> blocks;
    for (int b = 0; b < kBlocksInFlight; ++b)
        blocks.push_back(std::make_unique<SPointBlock>(kBlockPoints, source.hasIdsAndLasts()));
    std::vector<ParallelCubeBuilder::Ticket> written(blocks.size(), 0);
    size_t current = 0;
    // However the pass ends, the writer's thread is done with the blocks before they go.
    const auto settle = qScopeGuard([&] {
        try {
            writer.waitWritten(*std::max_element(written.begin(), written.end()));
        } catch (const std::exception&) {
            // Already thrown by the step that ends the pass, or ending it now.
        }
    });
    const auto handOver = [&] {
        written[current] = blocks[current]->queueTo(writer);
        current = (current + 1) % blocks.size();
        asCacheWrite([&] { writer.waitWritten(written[current]); });
        blocks[current]->count = 0;
    };
    bool haveOrigin = false;
    bool stoppedInPass = false;
    int lastPercent = -1;
    // Where the first points kept lie is the cache's origin: the blocks read while the sample is
    // gathered (a text's first blocks may hold a few lines each) are held, and taken once it is
    // decided; at most the sample's records and one block more.
    CacheOrigin::Sample firstPoints;
    std::vector<SSourceBlock> held;
    std::size_t heldPoints = 0;
    const auto take = [&](const SSourceBlock& block) {
        for (size_t at = 0; at < block.points.size();) {
            at = takePoints(block, at, rules, origin, stats, *blocks[current]);
            if (blocks[current]->full())
                handOver();
        }
    };
    const auto decideOrigin = [&] {
        origin = firstPoints.origin();
        haveOrigin = true;
        asCacheWrite([&] { writer.begin(source.cubeEdge(), origin); });
        countCubes(source, writer);
        for (const SSourceBlock& block : held)
            take(block);
        held.clear();
    };
    source.start();
    for (;;) {
        const SSourceBlock* block = source.next();
        const std::optional<int> percent = source.percentDone(block, stats.kept);
        if (percent && *percent != lastPercent) {
            lastPercent = *percent;
            setPrec(*percent);
            emit progressChanged(QString("[1/2 - %1%]").arg(*percent), m_fileToConvert);
            if (stopped()) {
                stoppedInPass = true;
                break;
            }
        }
        if (!block)
            break;
        if (!haveOrigin) {
            for (size_t at = firstKeptPoint(*block, 0, rules); at < block->points.size() && firstPoints.wants();
                 at = firstKeptPoint(*block, at + 1, rules))
                firstPoints.add({block->points[at].x, block->points[at].y, block->points[at].z});
            heldPoints += block->points.size();
            if (firstPoints.wants() && heldPoints < CacheOrigin::kSampleRecords) {
                held.push_back(*block);
                continue;
            }
            if (!firstPoints.empty()) {
                decideOrigin();
            } else {
                // No point kept yet (all noise): counted as they are, and the sample goes on.
                for (const SSourceBlock& early : held)
                    take(early);
                held.clear();
                heldPoints = 0;
            }
        }
        take(*block);
        m_ptsNum.store(stats.kept);
    }
    // A source that ends while its sample is gathered: the origin is decided from what it gave.
    if (!haveOrigin && !stoppedInPass) {
        if (!firstPoints.empty())
            decideOrigin();
        for (const SSourceBlock& early : held)
            take(early); // noise alone: counted, nothing cached
        m_ptsNum.store(stats.kept);
    }
    source.finish(); // the reading thread and its blocks are not needed past the first pass
    return finishFirstPass(writer, blocks[current].get(), haveOrigin, stoppedInPass);
}
