#pragma once
// What a cloud file needs of the points layer once its cache exists: the provider that the
// views read (with its disk and memory caches), the editors, the classes it holds, and the
// move of the cache between disk and memory. The points layer implements it; the services
// object installs its factory (CloudFile::setPointsFactory). A cloud makes its points on
// first use, and until then answers from its cache files. GUI thread only.
#include "PointsInternal/CacheCheck.h"
#include "Settings/DataFileInterfaces.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class ICloudPoints {
public:
    virtual ~ICloudPoints() = default;

    // A copy of the cloud's provider attached to a view's feed, or detached by source name.
    virtual void attachToView(int viewId) = 0;
    virtual void detachFromView(int viewId) = 0;
    virtual PointsEditorPtr currentEditor() = 0;
    // The LAS-file editor first, then (in memory only) the disk-cache editor.
    virtual QList<PointsEditorPtr> sourceEditors() = 0;
    virtual QSet<quint16> classes() = 0;
    virtual void displayParamsChanged() = 0;
    virtual void setDedicatedColor(const QColor& color) = 0;
    virtual quint64 pointsCount() = 0;
    virtual bool hasRamCache() const = 0;
    // Builds the memory cache in the background; `done` runs in the GUI thread once the
    // provider reads from memory (true), or with false and the reason when the build failed.
    virtual void moveToMemory(std::function<void(bool ok, QString error)> done) = 0;
    virtual void moveToDisk() = 0;
    // `handler` learns, in the GUI thread, that a reader found the cloud's cache damaged
    // (`problem` names the file and what is wrong); nothing more is drawn from that cache. It
    // is called from an event of these points' own: it must not drop them there and then.
    virtual void setDamageHandler(std::function<void(QString problem)> handler) = 0;
    // Counts the points of each class of `classes` in one pass over the cloud, off the GUI
    // thread; `done` runs in the GUI thread with the counts (a class without points left out),
    // or not at all when these points go first. A pass that fails (a damaged cache, said by
    // the damage handler) hands over no counts.
    virtual void countClasses(QSet<quint16> classes, std::function<void(QHash<quint16, qint64>)> done) = 0;
};

class ICloudPointsFactory {
public:
    virtual ~ICloudPointsFactory() = default;
    // The points of the cloud cached for `fileName` (server downloads have their own folder),
    // its cubes proven by the record of `checked`, the check that opened the cache (none: the
    // cache is checked as its points are made).
    virtual std::unique_ptr<ICloudPoints> create(const QString& fileName, bool serverCache,
                                                 const QColor& dedicatedColor,
                                                 std::optional<CacheCheckRecordPtr> checked) = 0;
};
