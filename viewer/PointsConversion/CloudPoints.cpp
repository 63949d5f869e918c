#include "PointsConversion/CloudPoints.h"

#include "PointsInternal/HDDPointsEditor.h"
#include "PointsInternal/HDDPointsProvider.h"
#include "PointsInternal/LASPointsEditor.h"
#include "PointsInternal/RAMPointsCacheBuilderAsync.h"
#include "PointsInternal/RAMPointsEditor.h"
#include "PointsInternal/RAMPointsProvider.h"
#include "PointsInternal/SmartPointsProvider.h"
#include "Common/LogCategories.h"
#include "Settings/ViewerState.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <vector>

namespace {
SRGBA opaque(const QColor& c)
{
    return SRGBA(quint8(c.red()), quint8(c.green()), quint8(c.blue()), 255);
}

using ClassCounts = QHash<quint16, qint64>;

// One plain pass over `reader`, on the calling thread: the points of each class of `wanted`.
ClassCounts countPoints(PointsProvider& reader, const QSet<quint16>& wanted)
{
    std::vector<qint64> counts(0x10000, 0);
    reader.reset(DT_CLASSES, Planes(), PointsReadContext{});
    for (PointsBufferPtr portion = reader.readPoints(1 << 16); portion->pointsCount > 0;
         portion = reader.readPoints(1 << 16)) {
        // The buffers hold a code's 16 bits as a signed number: read back unsigned.
        for (int i = 0; i < portion->pointsCount; ++i)
            ++counts[portion->classes[i]];
    }
    reader.finish();
    ClassCounts found;
    for (const quint16 c : wanted)
        if (counts[c] > 0)
            found.insert(c, counts[c]);
    return found;
}
} // namespace

CloudPoints::CloudPoints(const QString& fileName, bool serverCache, const QColor& dedicatedColor,
                         IViewFeeds& views, std::optional<CacheCheckRecordPtr> checked)
    : m_fileName(fileName)
    , m_color(opaque(dedicatedColor))
    , m_views(views)
    , m_hddCache(new HDDPointsCache(fileName, serverCache, std::move(checked)))
{
    m_smart.reset(new SmartPointsProvider(diskProvider()));
    // Found on a reading thread, said in this one.
    m_hddCache->setDamageHandler([this](const QString& problem) {
        QMetaObject::invokeMethod(
            this,
            [this, problem] {
                if (m_damageHandler)
                    m_damageHandler(problem);
            },
            Qt::QueuedConnection);
    });
}

CloudPoints::~CloudPoints()
{
    // The readers may outlive these points (a feed holds its providers): none reaches them.
    m_hddCache->setDamageHandler({});
}

void CloudPoints::setDamageHandler(std::function<void(QString problem)> handler)
{
    m_damageHandler = std::move(handler);
}

PointsProviderPtr CloudPoints::diskProvider() const
{
    PointsProviderPtr provider(new HDDPointsProvider(m_hddCache));
    provider->setDedicatedColor(m_color);
    return provider;
}

PointsProviderPtr CloudPoints::getPointsProvider() const
{
    return m_smart->getCopy();
}

void CloudPoints::attachToView(int viewId)
{
    m_views.attachPointsProvider(viewId, getPointsProvider());
}

void CloudPoints::detachFromView(int viewId)
{
    m_views.detachPointsProvider(viewId, m_fileName);
}

PointsEditorPtr CloudPoints::currentEditor()
{
    if (m_ramCache)
        return PointsEditorPtr(new RAMPointsEditor(m_ramCache));
    return PointsEditorPtr(new HDDPointsEditor(m_hddCache));
}

QList<PointsEditorPtr> CloudPoints::sourceEditors()
{
    QList<PointsEditorPtr> editors{PointsEditorPtr(new LASPointsEditor(m_fileName))};
    // In memory, the views draw from the memory cache: the disk cache must follow as well.
    if (m_ramCache)
        editors << PointsEditorPtr(new HDDPointsEditor(m_hddCache));
    return editors;
}

QSet<quint16> CloudPoints::classes()
{
    return m_smart->getClasses();
}

void CloudPoints::displayParamsChanged()
{
    m_smart->displayParamsChanged();
}

void CloudPoints::setDedicatedColor(const QColor& color)
{
    m_color = opaque(color);
    m_smart->setDedicatedColor(m_color);
}

quint64 CloudPoints::pointsCount()
{
    return quint64(std::max<qint64>(0, m_smart->getPointsCount()));
}

void CloudPoints::moveToMemory(std::function<void(bool, QString)> done)
{
    if (m_ramCache || m_moveDone)
        return;
    if (!m_builder) {
        m_builder = new RAMPointsCacheBuilderAsync(this);
        connect(m_builder, &RAMPointsCacheBuilderAsync::ramCacheReady, this, [this](RAMPointsCachePtr cache) {
            m_ramCache = cache;
            PointsProviderPtr provider(new RAMPointsProvider(cache));
            provider->setDedicatedColor(m_color);
            m_smart->setNewActiveProvider(provider);
            if (auto finish = std::exchange(m_moveDone, {}))
                finish(true, QString());
        });
        connect(m_builder, &RAMPointsCacheBuilderAsync::ramCacheFailed, this, [this](QString, QString error) {
            if (auto finish = std::exchange(m_moveDone, {}))
                finish(false, error);
        });
    }
    m_moveDone = std::move(done);
    // The memory cubes keep their points relative to the global origin as it is now.
    m_builder->buildCacheFromProvider(diskProvider(), PointsReadContext{appstate.coordInfo.GetOrigin(), {}});
}

void CloudPoints::countClasses(QSet<quint16> classes, std::function<void(ClassCounts)> done)
{
    // The watcher is a child: these points gone, nothing is handed over. The pass holds its
    // own reader, which keeps the cache it reads.
    auto* watcher = new QFutureWatcher<ClassCounts>(this);
    connect(watcher, &QFutureWatcher<ClassCounts>::finished, this, [watcher, done = std::move(done)] {
        watcher->deleteLater();
        if (watcher->future().resultCount() > 0)
            done(watcher->result());
    });
    PointsProviderPtr reader = getPointsProvider();
    const QString name = m_fileName;
    watcher->setFuture(QtConcurrent::run([reader, classes = std::move(classes), name] {
        try {
            return countPoints(*reader, classes);
        } catch (const std::exception& e) {
            qCWarning(lcCache).noquote() << "CloudPoints::countClasses -" << name << ":" << e.what();
            return ClassCounts();
        }
    }));
}

void CloudPoints::moveToDisk()
{
    if (!m_ramCache)
        return;
    m_ramCache.reset();
    m_smart->setNewActiveProvider(diskProvider());
}

std::unique_ptr<ICloudPoints> CloudPointsFactory::create(const QString& fileName, bool serverCache,
                                                         const QColor& dedicatedColor,
                                                         std::optional<CacheCheckRecordPtr> checked)
{
    return std::make_unique<CloudPoints>(fileName, serverCache, dedicatedColor, m_views, std::move(checked));
}
