#include "PointsConversion/CloudFile.h"

#include "Common/LocalPath.h"
#include "PointsConversion/CloudConvertManager.h"
#include "PointsConversion/CloudFileConverter.h"
#include "PointsConversion/IConversionHost.h"

#include "Common/INotifier.h"

#include "pointread/TextPointFile.h"

#include "las/LasReader.h"
#include "las/LasRecordCodec.h"

#include "PointsInternal/CacheBoxFile.h"
#include "pointread/CacheOrigin.h"
#include "PointsInternal/ClassesFile.h"
#include "PointsInternal/cacheTools.h"

#include "Settings/ViewerState.h"

#include "Common/MemManager.h"
#include "VelkorGeometry/GeometricProc.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace {
CloudConvertManager* g_queue = nullptr;
ICloudPointsFactory* g_pointsFactory = nullptr;
std::function<quint64()> g_availableMemory;

// One of the ten Qt global colours white .. yellow, each channel moved at random so that
// clouds opened together differ.
QColor randomDedicatedColor()
{
    QRandomGenerator* random = QRandomGenerator::global();
    QColor color(Qt::GlobalColor(3 + random->bounded(10)));
    const auto shift = [random](int c) {
        return std::clamp(c + int(random->bounded(160)) - 160 + std::min(80, 255 - c), 0, 255);
    };
    const int r = shift(color.red());
    const int g = shift(color.green());
    const int b = shift(color.blue());
    return QColor(r, g, b);
}
} // namespace

CloudFile::CloudFile(QString fileName_)
    : dedicatedColor(randomDedicatedColor())
    , fileName(std::move(fileName_))
{
}

CloudFile::~CloudFile() = default;

void CloudFile::setConversionQueue(CloudConvertManager* queue)
{
    g_queue = queue;
}

void CloudFile::setPointsFactory(ICloudPointsFactory* factory)
{
    g_pointsFactory = factory;
}

CloudConvertManager& CloudFile::queue()
{
    if (!g_queue)
        throw std::logic_error("CloudFile - no conversion queue installed (CloudFile::setConversionQueue)");
    return *g_queue;
}

void CloudFile::setAvailableMemorySource(std::function<quint64()> source)
{
    g_availableMemory = std::move(source);
}

void CloudFile::SetFileName(const QString& fileName_)
{
    if (fileName_ != fileName)
        m_declaredUnit.reset();
    fileName = fileName_;
    cacheName = cacheTools::getEncryptedFileName(fileName);
}

void CloudFile::SetTmpNames()
{
    cacheDir = appstate.getCacheDir();
    QString dir = cacheDir + "/";
    if (type == etLoaded)
        dir += "VexalServerCache/Temp/";
    dir += cacheName.left(4) + "/";
    QDir().mkpath(dir);
    internalNameXYZ = dir + cacheName;
    internalNameHdr = internalNameXYZ + ".hdr";
    internalNameBBox = internalNameXYZ + ".box";
    internalNameHistogram = internalNameXYZ + ".hist";
    internalNameClassList = internalNameXYZ + ".classList";
    internalNameEdit = internalNameXYZ + ".edit";
}

CloudFileConverter* CloudFile::makeConverter()
{
    auto* job = new CloudFileConverter;
    // Only the latest job speaks for the cloud: a job's signals come queued from the
    // conversion thread, and what an earlier one says late is of a cache already replaced.
    const quint64 generation = ++latestJob;
    // Before the job's converted, which draws: the points are made with what it checked.
    checkedRecord.reset();
    connect(job, &CloudFileConverter::cacheChecked, this, [this, generation](CacheCheckRecordPtr record) {
        if (generation == latestJob)
            checkedRecord = record;
    });
    connect(job, &CloudFileConverter::cacheRepairStarted, this, [this, generation] {
        if (generation == latestJob)
            repaired = true;
    });
    // The job said why in its own words, naming the cloud.
    connect(job, &CloudFileConverter::error, this, [this, generation](const QString& why) {
        if (generation == latestJob)
            cacheNotBuilt(why);
    });
    connect(job, &CloudFileConverter::publishInsufficientDiscSpace, this, [this, generation](const QString& why) {
        if (generation == latestJob)
            cacheNotBuilt(why);
    });
    connect(job, &CloudFileConverter::unitDeclared, this,
            [this, generation](const QString& symbol, double metres, bool known) {
                if (generation == latestJob)
                    m_declaredUnit = known ? std::optional<LinearUnit>(LinearUnit{symbol, metres}) : std::nullopt;
            });
    // Whatever the job wrote, the cloud's summary and class list are read again from it.
    connect(job, &CloudFileConverter::converted, this, [this] { forgetSummary(); });
    job->SetInternalDataFromCloud(this);
    return job;
}

TevStatus CloudFile::Read(const QString& fileName_, QString& errInfo)
{
    SetFileName(fileName_);
    if (fileName_.isEmpty()) {
        errInfo = tr("No filename specified");
        return tvError;
    }
    if (!g_queue) {
        errInfo = tr("No conversion queue for ") + fileName_;
        return tvError;
    }
    SetTmpNames();
    claimOrigin();
    // A new opening: the cache may be repaired once again.
    cacheState = CacheState::Drawn;
    repaired = false;
    failure.clear();
    forgetSummary();
    g_queue->addToQueue(fileName_, makeConverter());
    g_queue->checkQueue();
    errInfo.clear();
    return tvSuccess;
}

SClassRoom CloudFile::classRoom() const
{
    if (type == etTXT)
        return {std::numeric_limits<ClassCode>::max(), tr("a text file")};
    try {
        const LasReader reader(LocalPath::toBytes(fileName).toStdString(), LasReader::Open::HeaderOnly);
        const int format = reader.header().pointFormat();
        return {ClassCode(lasHighestClass(format)), tr("point format %1").arg(format)};
    } catch (const std::exception&) {
        // Not readable now (its save would fail alike): what a cache built from a LAS file
        // holds, a classification byte.
        return {ClassCode(255), tr("a LAS file's classification byte")};
    }
}

std::optional<SVector3d> CloudFile::firstPosition() const
{
    static_assert(kOriginSearchLines >= 2 * int(CacheOrigin::kSampleRecords));
    // A cloud read from its cache alone, or a server download: where the cache says.
    if (isPureCatcheFile || type == etLoaded) {
        const std::optional<SCacheBox> box = CacheBoxFile::read(internalNameBBox);
        if (!box)
            return std::nullopt;
        return box->origin;
    }
    if (type == etLAS) {
        try {
            // Where its first points lie, as its cache's origin is found: never one stray first
            // record far from the survey.
            LasReader reader(LocalPath::toBytes(fileName).toStdString());
            CacheOrigin::Sample first;
            LasPoint p;
            while (first.wants() && reader.readNextPoint(p))
                first.add({p.x, p.y, p.z});
            if (!first.empty())
                return first.origin();
        } catch (const std::exception&) {
            // Said by its conversion, which fails the same way.
        }
        return std::nullopt;
    }
    if (type == etTXT) {
        // Its head only: the first line that gives a point among the first lines; a file whose
        // head gives none is read no further here, however it goes on.
        TextPointFile text(fileName);
        text.setReadLimit(kOriginSearchBytes);
        if (text.open() != TextPointFile::Opened::Points)
            return std::nullopt;
        CacheOrigin::Sample first;
        TextPointFile::SLook line;
        for (int n = 0; n < kOriginSearchLines && first.wants() && text.look(line); ++n)
            if (line.layout)
                first.add({line.values.x, line.values.y, line.values.z});
        if (!first.empty())
            return first.origin();
    }
    return std::nullopt;
}

void CloudFile::claimOrigin()
{
    m_originClaim = appstate.coordInfo.origins().open();
    if (const std::optional<SVector3d> p = firstPosition())
        m_originClaim.give(p->x, p->y, p->z);
}

void CloudFile::whenPlaced(std::function<void()> placed)
{
    // Failed and built again since: the cloud claims anew, after the items opened meanwhile.
    if (!m_originClaim.isOpen())
        m_originClaim = appstate.coordInfo.origins().open();
    if (!m_originClaim.hasGiven()) {
        // Its first point was not known as it was opened: its cache was built against this.
        if (const std::optional<SCacheBox> box = CacheBoxFile::read(internalNameBBox))
            m_originClaim.give(box->origin.x, box->origin.y, box->origin.z);
        else
            m_originClaim.give(std::nan(""), 0, 0); // none: placed by whichever claim decides
    }
    m_originClaim.whenPlaced(std::move(placed));
}

TevStatus CloudFile::CheckCache(QString& errInfo)
{
    if (!LocalPath::exists(internalNameBBox)) {
        errInfo = tr("File for reading does not exist: ") + internalNameBBox;
        return tvError;
    }
    const std::optional<SCacheBox> box = CacheBoxFile::read(internalNameBBox);
    if (!box) {
        errInfo = tr("Unable to open file for reading: ") + internalNameBBox;
        return tvError;
    }
    ptsNum = quint64(std::max<qint64>(0, box->pointsCount));
    minI = box->minIntensity;
    maxI = box->maxIntensity;
    minZ_auto = box->minZ;
    maxZ_auto = box->maxZ;
    absoluteBox = box->bbox;
    boxRead = true;
    errInfo.clear();
    return tvSuccess;
}

void CloudFile::lookAtSummary()
{
    // Once per cache: a cloud still waiting for its conversion is not looked for on disk again
    // at every frame; its conversion's end makes it look again (forgetSummary).
    if (summaryLooked)
        return;
    summaryLooked = true;
    QString ignored;
    CheckCache(ignored);
}

quint64 CloudFile::GetPtsNum()
{
    if (ptsNum == 0)
        lookAtSummary();
    return ptsNum;
}

void CloudFile::GetIntensityRange(float* mi, float* ma)
{
    lookAtSummary();
    if (mi)
        *mi = minI;
    if (ma)
        *ma = maxI;
}

bool CloudFile::GetAutoscale(double& zmin, double& zmax)
{
    if (ptsNum == 0)
        lookAtSummary();
    if (ptsNum == 0)
        return false;
    zmin = std::min(zmin, minZ_auto);
    zmax = std::max(zmax, maxZ_auto);
    return true;
}

SDoubleBBox CloudFile::relativeBox() const
{
    // Against the origin of the moment: the summary may be read before the origin is decided.
    if (!boxRead)
        return absoluteBox;
    const CoordsysInfo& coords = appstate.coordInfo;
    return GeometricProc::getMovedBBox(absoluteBox, -coords.GetOriginX(), -coords.GetOriginY(), -coords.GetOriginZ());
}

bool CloudFile::getBoundBoxChecked(SDoubleBBox& box)
{
    box = relativeBox();
    if (ptsNum == 0) {
        lookAtSummary();
        return false;
    }
    return true;
}

void CloudFile::getBoundBox(SDoubleBBox& box)
{
    // The callers of this form cannot tell a box not read yet: read the summary first.
    if (!getBoundBoxChecked(box))
        box = relativeBox();
}

QVector<int> CloudFile::GetCurrentClasses()
{
    // A cloud never converted (its file missing) has no class list to read.
    // The points' own list follows their edits; the file's is read once per cache.
    if (m_points)
        return sortedClasses(m_points->classes());
    if (internalNameClassList.isEmpty())
        return {};
    if (!fileClasses)
        fileClasses = sortedClasses(ClassesFile(internalNameClassList).getClasses());
    return *fileClasses;
}

QVector<int> CloudFile::sortedClasses(const QSet<quint16>& set)
{
    QVector<int> classes;
    for (const quint16 c : set)
        classes.append(c);
    std::sort(classes.begin(), classes.end());
    return classes;
}

void CloudFile::forgetSummary()
{
    // The box read before stays placed as it was until the new one is read.
    ptsNum = 0;
    summaryLooked = false;
    fileClasses.reset();
}

void CloudFile::countClasses(QSet<quint16> classes, std::function<void(QHash<quint16, qint64>)> done)
{
    if (cacheState == CacheState::Drawn)
        points().countClasses(std::move(classes), std::move(done));
}

ICloudPoints& CloudFile::points()
{
    if (!m_points) {
        if (!g_pointsFactory)
            throw std::logic_error("CloudFile - no points factory installed (CloudFile::setPointsFactory)");
        QColor opaque = dedicatedColor;
        opaque.setAlpha(255);
        m_points = g_pointsFactory->create(fileName, type == etLoaded, opaque, checkedRecord);
        // Handled from an event of this object's own, where the points may go.
        m_points->setDamageHandler([this](QString problem) {
            QMetaObject::invokeMethod(this, [this, problem] { cacheFoundDamaged(problem); }, Qt::QueuedConnection);
        });
        if (appstate.defaultCloudsRamCache)
            setLocation(true);
    }
    return *m_points;
}

void CloudFile::setDedicatedColor(const QColor& color)
{
    dedicatedColor = color;
    if (m_points) {
        QColor opaque = color;
        opaque.setAlpha(255);
        m_points->setDedicatedColor(opaque);
    }
}

void CloudFile::enableView(int viewId)
{
    enabledViews.insert(viewId);
    if (cacheState == CacheState::Drawn)
        points().attachToView(viewId);
}

void CloudFile::disableView(int viewId)
{
    enabledViews.remove(viewId);
    if (m_points)
        m_points->detachFromView(viewId);
}

bool CloudFile::hasRamCache() const
{
    return m_points && m_points->hasRamCache();
}

PointsEditorPtr CloudFile::getCurrentEditor()
{
    return points().currentEditor();
}

QList<PointsEditorPtr> CloudFile::getSourceEditors()
{
    return points().sourceEditors();
}

void CloudFile::displayParamsChanged()
{
    if (m_points)
        m_points->displayParamsChanged();
}

void CloudFile::cacheFoundDamaged(const QString& problem)
{
    if (cacheState != CacheState::Drawn || !m_points)
        return;
    INotifier& notifier = queue().notifier();
    const bool fromSource = !isPureCatcheFile && type != etLoaded && LocalPath::isFile(fileName);
    if (!fromSource) {
        notifier.showStatus(tr("The cache of %1 is damaged, nothing is drawn from it: %2").arg(fileName, problem),
                            mlError);
        // Drawn again, without it: the damaged cache hands out no more points.
        for (const int view : std::as_const(enabledViews)) {
            m_points->detachFromView(view);
            m_points->attachToView(view);
        }
        return;
    }
    // Said every time, the repair's damage too: which edits it cost, and how many points.
    QString editsLine;
    const std::optional<cacheTools::SEditMark> mark = cacheTools::readEditMarker(internalNameXYZ);
    if (edited || (mark && mark->state != cacheTools::SEditMark::State::LetGo)) {
        // The new cache holds what the file holds: nothing is left to save, and no step of the
        // edit history may act on points of the cache that goes.
        edited = false;
        editsLine = CloudFileConverter::editsLostNotice(fileName, queue().host().cacheEditsLost(fileName));
    }
    if (repaired) {
        // Built again for this opening already, and damaged again: a repair that does not hold
        // is not made again on its own.
        const QString text =
            tr("The cache of %1 is damaged again after it was built again (%2); nothing is drawn from it until the cloud is opened again.")
                .arg(fileName, problem);
        notifier.showStatus(text, mlError);
        queue().host().conversionFailed(fileName, text);
        failure = text;
        cacheState = CacheState::NotDrawn;
    } else {
        notifier.showStatus(CloudFileConverter::rebuildNotice(fileName, problem), mlWarning);
        cacheState = CacheState::Rebuilding;
    }
    if (!editsLine.isEmpty())
        notifier.showNotice(MessageKind::Warning, tr("Class edits"), editsLine);
    dropPoints();
    if (cacheState == CacheState::Rebuilding)
        rebuildCache();
}

void CloudFile::dropPoints()
{
    if (m_points)
        for (const int view : std::as_const(enabledViews))
            m_points->detachFromView(view);
    // A move into memory goes with the points: it never reports.
    m_points.reset();
    fileClasses.reset(); // their edits may have added to the file's list
    changingLocation = false;
}

void CloudFile::rebuildCache()
{
    repaired = true;
    // The job never takes the damaged cache for a valid one: it removes it under the build
    // lock, where no other viewer builds it, and builds it again.
    CloudFileConverter* job = makeConverter();
    const quint64 generation = latestJob;
    job->setCacheFoundDamaged();
    // Connected before the queue's own connections: the views draw the new cache by the time
    // the panel hears that it is converted. A job emits converted before finished.
    connect(job, &CloudFileConverter::converted, this, [this, generation] {
        if (generation == latestJob)
            drawRebuilt();
    });
    connect(job, &CloudFileConverter::finished, this, [this, generation] {
        // Ended without the new cache and without an error (stopped, or the new cache did not
        // pass its check, said in the status line).
        if (generation == latestJob && cacheState == CacheState::Rebuilding)
            cacheNotBuilt(tr("The cache of %1 could not be built again").arg(fileName));
    });
    queue().addToQueue(fileName, job);
    queue().checkQueue();
}

void CloudFile::cacheNotBuilt(const QString& reason)
{
    // Not drawn: the next item opened decides the origin in its place.
    m_originClaim.withdraw();
    if (cacheState == CacheState::NotDrawn)
        return;
    // Not written (a folder that cannot be written, a full disk): a damaged cache may still be
    // there, and is not drawn again.
    dropPoints();
    cacheState = CacheState::NotDrawn;
    failure = reason;
    qWarning().noquote() << "CloudFile - the cache of" << fileName
                         << "could not be built; it is not drawn until the cloud is opened again";
}

bool CloudFile::buildFailedCacheAgain()
{
    if (cacheState != CacheState::NotDrawn)
        return false;
    failure.clear();
    cacheState = CacheState::Rebuilding;
    rebuildCache();
    return true;
}

QString CloudFile::cacheFailure() const
{
    return cacheState == CacheState::NotDrawn ? failure : QString();
}

void CloudFile::drawRebuilt()
{
    if (cacheState != CacheState::Rebuilding)
        return;
    cacheState = CacheState::Drawn;
    forgetSummary(); // the new summary is read on the next look
    // Points made meanwhile are of the cache that was being replaced.
    dropPoints();
    for (const int view : std::as_const(enabledViews))
        points().attachToView(view);
}

void CloudFile::showInformation(const QString& text)
{
    queue().notifier().showMessage(MessageKind::Information, tr("Information"), text);
}

void CloudFile::setLocation(bool ram)
{
    if (edited) {
        showInformation(tr("Cannot change location, point cloud has been modified. Save your changes first."));
        return;
    }
    // The move needs the disk cache object, made with the points on first use.
    ICloudPoints* p = &points();
    if (ram && !p->hasRamCache()) {
        if (changingLocation)
            return;
        const quint64 available = g_availableMemory ? g_availableMemory() : MemManager().GetAvailableMemory();
        if (available < kRamReserveBytes + kRamBytesPerPoint * p->pointsCount()) {
            showInformation(tr("Cannot change location, not enough memory."));
            return;
        }
        changingLocation = true;
        p->moveToMemory([this](bool ok, QString error) {
            changingLocation = false;
            if (!ok) {
                showInformation(error);
                return;
            }
            queue().host().cloudsLocationChanged();
        });
    } else if (!ram && p->hasRamCache()) {
        p->moveToDisk();
    }
}
