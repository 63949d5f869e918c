#pragma once
// A source point-cloud file of the data lists: it names the cube cache of the file (MD5 of
// the path), queues the conversion that builds or reuses that cache, reads the cache summary
// into its count, box, intensity and autoscale ranges, and hands out the cloud's points
// (views, editors, memory moves) through the points layer. Owned by its list entry. It
// reports through the conversion queue's notifier and host. GUI thread only.
#include "PointsConversion/ICloudPoints.h"

#include "Common/GeometryStructs.h"
#include "Settings/DataFileInterfaces.h"
#include "Tools/OriginDecider.h"

#include <QColor>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class CloudConvertManager;
class CloudFileConverter;

class CloudFile : public QObject, public ICloudFile {
    Q_OBJECT
public:
    // Memory kept free when a cloud moves into memory, and its cost per point.
    static constexpr quint64 kRamReserveBytes = 256ull * 1024 * 1024;
    static constexpr quint64 kRamBytesPerPoint = 37;

    explicit CloudFile(QString fileName_);
    ~CloudFile() override;

    // Where Read queues its jobs, and whose notifier and host the clouds report to; the
    // points factory that makes a cloud's points on first use. The services object installs
    // both and removes them (null). Without a queue Read fails with a message; any other
    // use of a missing one throws std::logic_error naming it.
    static void setConversionQueue(CloudConvertManager* queue);
    static void setPointsFactory(ICloudPointsFactory* factory);
    // The available memory in bytes (MemManager by default; tests replace it).
    static void setAvailableMemorySource(std::function<quint64()> source);

    void SetFileName(const QString& fileName_) override;
    void SetTmpNames();
    TevStatus Read(const QString& fileName_, QString& errInfo) override;
    // The job that Read queues, filled from this cloud (for callers that run it themselves).
    CloudFileConverter* makeConverter();
    TevStatus CheckCache(QString& errInfo) override;

    quint64 GetPtsNum() override;
    void GetIntensityRange(float* mi, float* ma) override;
    bool GetAutoscale(double& zmin, double& zmax) override;
    // The box relative to the global origin; all zero until the summary has been read (the
    // first call reads it when the count is still 0).
    void getBoundBox(SDoubleBBox& box) override;
    bool getBoundBoxChecked(SDoubleBBox& box);
    QVector<int> GetCurrentClasses() override;
    // A LAS or LAZ file's, as its latest conversion read it (CloudFileConverter::declaredUnitOf)
    // before its points; none before that, and for other files.
    std::optional<LinearUnit> declaredUnit() override { return m_declaredUnit; }

    void setPureCatcheCloud(bool value) override { isPureCatcheFile = value; }
    bool isPureCatcheCloud() const { return isPureCatcheFile; }
    void setDedicatedColor(const QColor& color) override;
    QColor getDedicatedColor() const override { return dedicatedColor; }
    void enableView(int viewId) override;
    void disableView(int viewId) override;
    QSet<int> getEnabledViewsIds() const override { return enabledViews; }
    bool hasRamCache() const override;
    void setLocation(bool ram) override;
    bool isChangingLocation() const override { return changingLocation; }
    PointsEditorPtr getCurrentEditor() override;
    QList<PointsEditorPtr> getSourceEditors() override;
    void displayParamsChanged() override;
    void setEdited(bool value) override { edited = value; }
    bool isEdited() const override { return edited; }
    bool buildFailedCacheAgain() override;
    QString cacheFailure() const override;
    // A LAS file's point format, read as its save reads it; a text file's 16-bit field.
    SClassRoom classRoom() const override;
    void countClasses(QSet<quint16> classes, std::function<void(QHash<quint16, qint64>)> done) override;
    void whenPlaced(std::function<void()> placed) override;
    bool isPlaced() const override { return !m_originClaim.isOpen() || m_originClaim.isPlaced(); }

    const QString& getFileName() const { return fileName; }
    const QString& getCacheName() const { return cacheName; }
    QString getCacheDir() const { return cacheDir; }
    EntryType getType() const { return type; }

    QString internalNameHdr, internalNameXYZ, internalNameBBox, internalNameHistogram,
        internalNameClassList, internalNameEdit;

protected:
    // The installed conversion queue.
    static CloudConvertManager& queue();
    // Creates the points (and with them the disk cache object) on first use.
    ICloudPoints& points();

    EntryType type = etUnknown;

private:
    void showInformation(const QString& text);
    // The global origin is chosen in the order the items are opened, never by which is ready
    // first (relative to another origin the same points round otherwise when drawn): a cloud
    // claims it as it is opened, with firstPosition() when that is known.
    void claimOrigin();
    // The summary's box against the origin of the moment.
    SDoubleBBox relativeBox() const;
    // Where the cloud lies, as its cache's origin is found (CacheOrigin: the first of its first
    // points that is no stray record): of the first records of a LAS file, of the points among
    // the first lines of a text file, the origin of a cache read alone. None when the file gives
    // none so soon (its conversion says
    // why, or sets the origin once it is ready).
    std::optional<SVector3d> firstPosition() const;
    // The lines of a text file's head looked at: as many as the records an origin's sample looks
    // at (CacheOrigin::kSampleRecords), and as many again that hold no point.
    static constexpr int kOriginSearchLines = 16384;
    static constexpr qint64 kOriginSearchBytes = 1 << 20;
    // A reader found the cache damaged: said in the status line (with the class edits it held
    // that are lost), and nothing more is drawn from it; a cloud with a source has its cache
    // built again (rebuildCache), once per opening: a cache found damaged after it was built
    // again is said, with the reason, and not drawn until the cloud is opened again. A cloud
    // without a source is named and no longer drawn.
    void cacheFoundDamaged(const QString& problem);
    // Queues the job that builds the cache again from the source. Only a rebuild that wrote
    // the new cache draws it (drawRebuilt); one that failed (said by the job, naming the cloud
    // and the reason) leaves the cloud undrawn, and nothing starts another on its own.
    void rebuildCache();
    void drawRebuilt();
    // A job of the cloud ended without its cache (`reason`): the cloud is not drawn until it is
    // opened again.
    void cacheNotBuilt(const QString& reason);
    // Drawn no more: the points, and the views' copies of them, go.
    void dropPoints();
    // The summary (count, box, ranges) and the class list are of another cache now: read again
    // at the next look.
    void forgetSummary();
    // Reads the summary (CheckCache) unless it was looked for since the last forgetSummary.
    void lookAtSummary();
    static QVector<int> sortedClasses(const QSet<quint16>& set);

    QColor dedicatedColor;
    std::optional<LinearUnit> m_declaredUnit;
    QString fileName;
    QString cacheName;
    QString cacheDir;
    SDoubleBBox absoluteBox{}; // the summary's, all zero until read
    bool boxRead = false;
    float minI = 0.0f, maxI = 0.0f;
    quint64 ptsNum = 0;
    double minZ_auto = 0.0, maxZ_auto = 0.0;
    bool summaryLooked = false; // since the cache was last (re)built
    // The class list of the cache's file, as read once; none until read.
    std::optional<QVector<int>> fileClasses;
    bool isPureCatcheFile = false;
    bool changingLocation = false;
    bool edited = false;
    // Drawn: the views draw the cache (once it is converted). Rebuilding: it is being built
    // again. NotDrawn: it could not be built, or it was found damaged again after it was
    // built again; the cloud stays undrawn until it is opened again.
    enum class CacheState { Drawn, Rebuilding, NotDrawn };
    CacheState cacheState = CacheState::Drawn;
    // The cache was built again since the user last opened the cloud (found damaged at the
    // open, by a reader, or failed before): the opening's one repair is made.
    bool repaired = false;
    QString failure; // why the cloud is NotDrawn
    // The latest conversion job made for the cloud (counted): only its signals act on it.
    quint64 latestJob = 0;
    // The record the last job's check of the cache read, for the points made next; none when
    // no job has checked it since it was last (re)built.
    std::optional<CacheCheckRecordPtr> checkedRecord;
    QSet<int> enabledViews;
    std::unique_ptr<ICloudPoints> m_points;
    OriginClaim m_originClaim;
};

class LasFile : public CloudFile {
    Q_OBJECT
public:
    explicit LasFile(QString fileName_) : CloudFile(std::move(fileName_)) { type = etLAS; }
};

class AsciiFile : public CloudFile {
    Q_OBJECT
public:
    explicit AsciiFile(QString fileName_) : CloudFile(std::move(fileName_)) { type = etTXT; }
};

class LoadedFile : public CloudFile {
    Q_OBJECT
public:
    explicit LoadedFile(QString fileName_) : CloudFile(std::move(fileName_)) { type = etLoaded; }
};
