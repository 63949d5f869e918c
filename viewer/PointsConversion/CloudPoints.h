#pragma once
// The points of one converted cloud as the points layer serves them: the disk cache object,
// the switching provider that every view reads a copy of, the memory cache and its builder,
// and the editors. Views are reached through IViewFeeds, which the renderer implements.
// GUI thread only (the memory cache is built on the builder's worker thread).
#include "PointsConversion/ICloudPoints.h"

#include "PointsInternal/HDDPointsCache.h"
#include "PointsInternal/IViewFeeds.h"
#include "PointsInternal/PointsProvider.h"
#include "PointsInternal/RAMPointsCache.h"

#include <QObject>
#include <QPointer>

class RAMPointsCacheBuilderAsync;
class SmartPointsProvider;

class CloudPoints : public QObject, public ICloudPoints {
    Q_OBJECT
public:
    CloudPoints(const QString& fileName, bool serverCache, const QColor& dedicatedColor,
                IViewFeeds& views, std::optional<CacheCheckRecordPtr> checked = std::nullopt);
    ~CloudPoints() override;

    void attachToView(int viewId) override;
    void detachFromView(int viewId) override;
    PointsEditorPtr currentEditor() override;
    QList<PointsEditorPtr> sourceEditors() override;
    QSet<quint16> classes() override;
    void displayParamsChanged() override;
    void setDedicatedColor(const QColor& color) override;
    quint64 pointsCount() override;
    bool hasRamCache() const override { return !m_ramCache.isNull(); }
    void moveToMemory(std::function<void(bool ok, QString error)> done) override;
    void moveToDisk() override;
    void setDamageHandler(std::function<void(QString problem)> handler) override;
    void countClasses(QSet<quint16> classes, std::function<void(QHash<quint16, qint64>)> done) override;

    // A copy of the switching provider, for one reader.
    PointsProviderPtr getPointsProvider() const;

private:
    PointsProviderPtr diskProvider() const;

    QString m_fileName;
    SRGBA m_color;
    IViewFeeds& m_views;
    HDDPointsCachePtr m_hddCache;
    RAMPointsCachePtr m_ramCache;
    QSharedPointer<SmartPointsProvider> m_smart;
    RAMPointsCacheBuilderAsync* m_builder = nullptr; // child, made on the first move
    std::function<void(bool, QString)> m_moveDone;
    std::function<void(QString)> m_damageHandler;
};

class CloudPointsFactory : public ICloudPointsFactory {
public:
    explicit CloudPointsFactory(IViewFeeds& views) : m_views(views) {}
    std::unique_ptr<ICloudPoints> create(const QString& fileName, bool serverCache,
                                         const QColor& dedicatedColor,
                                         std::optional<CacheCheckRecordPtr> checked) override;

private:
    IViewFeeds& m_views;
};
