#pragma once
// What a data-list entry asks of the objects that read its file. The cloud and image file
// classes of the import layer implement these, and the import layer registers a factory
// that makes them (ListEntry::setFileFactory), so the lists stay below it. GUI thread
// only, like the lists.
#include "Common/BaseClass.h"
#include "fileio/ClassCode.h"
#include "Tools/LinearUnit.h"

#include <QColor>
#include <QHash>
#include <QSet>
#include <QSharedPointer>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

class PointsEditor;
typedef QSharedPointer<PointsEditor> PointsEditorPtr;
class RasterProvider;
typedef QSharedPointer<RasterProvider> RasterProviderPtr;

// Kinds of opened files, from the supported-formats table.
enum EntryType {
    etUnknown = 0,
    etLAS = 1,
    etTXT = 2,
    etIMG = 3,
    etVector = 4,
    etMission = 5,
    etRIEGL = 6,
    etZFS = 7,
    etVexalSrv = 8,
    allSupportedCloudsFormats = 9,
    etLoaded = 10,
    ecLast = 11
};

// Point-cloud kinds: every cloud query of the lists speaks of these.
inline bool isCloudType(EntryType t)
{
    return t == etLAS || t == etTXT || t == etRIEGL || t == etZFS || t == etVexalSrv || t == etLoaded;
}

// The classes a cloud's source can store: up to `highest`, as `holder` says in a refusal
// ("point format 3"). Its cache holds every class up to that as well.
struct SClassRoom {
    ClassCode highest = 65535;
    QString holder;
};

// A point cloud read from a file and held in its cube cache.
class ICloudFile {
public:
    virtual ~ICloudFile() = default;
    virtual void SetFileName(const QString& path) = 0;
    // Queues the conversion into the cache (or reuses it); tvError with a text on failure.
    virtual TevStatus Read(const QString& path, QString& errInfo) = 0;
    virtual void setPureCatcheCloud(bool onlyExistingCache) = 0;
    virtual quint64 GetPtsNum() = 0;
    virtual void getBoundBox(SDoubleBBox& bbox) = 0;
    // Lowers zmin and raises zmax by the cloud's automatic Z range; false without points.
    virtual bool GetAutoscale(double& zmin, double& zmax) = 0;
    virtual void GetIntensityRange(float* mi, float* ma) = 0;
    virtual QVector<int> GetCurrentClasses() = 0;
    // The unit the file declares its coordinates are counted in (its coordinate system's),
    // none when it declares no system or one whose unit cannot be told.
    virtual std::optional<LinearUnit> declaredUnit() { return std::nullopt; }
    virtual TevStatus CheckCache(QString& errInfo) = 0;
    virtual bool hasRamCache() const = 0;
    virtual PointsEditorPtr getCurrentEditor() = 0;
    virtual QList<PointsEditorPtr> getSourceEditors() = 0;
    virtual void setLocation(bool ram) = 0;
    virtual bool isChangingLocation() const = 0;
    virtual void setEdited(bool edited) = 0;
    virtual bool isEdited() const = 0;
    virtual void displayParamsChanged() = 0;
    virtual void enableView(int viewId) = 0;
    virtual void disableView(int viewId) = 0;
    virtual QSet<int> getEnabledViewsIds() const = 0;
    virtual void setDedicatedColor(const QColor& c) = 0;
    virtual QColor getDedicatedColor() const = 0;
    // The user opened the cloud again while it is listed: a cloud whose cache could not be
    // built (a folder that cannot be written, a full disk), or was found damaged again after
    // it was built again, tries once more. False when there is nothing to try again.
    virtual bool buildFailedCacheAgain() { return false; }
    // Why the cloud is not drawn: its cache could not be built, or it was found damaged again
    // after it was built again. Empty while it is drawn or being built.
    virtual QString cacheFailure() const { return {}; }
    // What a class edit of the cloud may give its points: a class above it cannot be saved
    // into the source, nor held by the cache.
    virtual SClassRoom classRoom() const { return {}; }
    // Counts the points of each class of `classes` off the GUI thread; `done` runs in the GUI
    // thread with the counts (a class without points left out), or not at all when the cloud
    // goes first or is not drawn.
    virtual void countClasses(QSet<quint16> classes, std::function<void(QHash<quint16, qint64>)> done)
    {
        Q_UNUSED(classes);
        Q_UNUSED(done);
    }
    // Once converted: `placed` runs when the global origin is decided for the cloud (at once
    // when it is), never once the cloud goes. A cloud whose first point was not known as it
    // was opened gives the origin its cache was built against.
    virtual void whenPlaced(std::function<void()> placed) { placed(); }
    // The global origin is decided for the cloud (whenPlaced's waiters have run or run now).
    virtual bool isPlaced() const { return true; }
};

// A raster image read through GDAL.
class IImageFile {
public:
    virtual ~IImageFile() = default;
    virtual void SetFileName(const QString& path) = 0;
    virtual TevStatus Open(QString& errInfo) = 0;
    virtual bool getBoundBox(SDoubleBBox& bbox) = 0;
    virtual RasterProviderPtr asRasterProvider() = 0;
    // Whether the image stands against the global origin, and placing it there once the
    // origin is decided; the corner it claims the origin with (absolute X, Y). See ImageFile.
    virtual bool isPlaced() const { return true; }
    virtual bool place() { return true; }
    virtual std::optional<std::pair<double, double>> corner() const { return std::nullopt; }
};

// Makes the file objects of new entries and knows the supported-formats table.
class IDataFileFactory {
public:
    virtual ~IDataFileFactory() = default;
    // The table's kind of a lower-case suffix; etUnknown when it is not listed.
    virtual EntryType typeOfSuffix(const QString& suffix) const = 0;
    virtual QString descriptionOfSuffix(const QString& suffix) const = 0;
    // The cloud object of a kind (null for kinds without one).
    virtual std::shared_ptr<ICloudFile> createCloudFile(EntryType type, const QString& path) = 0;
    virtual std::shared_ptr<IImageFile> createImageFile(const QString& path) = 0;
};
