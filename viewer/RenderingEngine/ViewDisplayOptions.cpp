/*
 * Keeps what one view shows of its clouds, model and rasters, and passes changes on. The cloud
 * mode and classes are guarded by m_cloudMutex and can be read together through cloudSnapshot; the
 * model settings have no lock. Model setters push their value to modelProvider, when the host made
 * one, and then call render. Saving and loading go through the plain StoredOptions, and a load
 * replays the model values through the setters so that host and provider follow.
 */
#include "RenderingEngine/ViewDisplayOptions.h"

#include "Common/SettingsTable.h"

#include <QCoreApplication>
#include <QSettings>
#include <QStringList>

#include <algorithm>

namespace {

// A set of classes as an array of "cl" entries, in ascending order; a missing array reads
// as the empty set.
struct ClassSetCodec {
    static void write(QSettings& qs, const QString& key, const QSet<quint16>& classes)
    {
        // A QSet has no fixed order, so sorting makes equal sets produce equal settings.
        QList<quint16> sorted(classes.begin(), classes.end());
        std::sort(sorted.begin(), sorted.end());
        // Giving the size up front also records an empty set, as an array of length 0.
        qs.beginWriteArray(key, int(sorted.size()));
        for (int i = 0; i < sorted.size(); ++i) {
            qs.setArrayIndex(i);
            qs.setValue("cl", int(sorted[i]));
        }
        qs.endArray();
    }
    static QSet<quint16> read(QSettings& qs, const QString& key, const QSet<quint16>&)
    {
        QSet<quint16> classes;
        const int n = qs.beginReadArray(key);
        for (int i = 0; i < n; ++i) {
            qs.setArrayIndex(i);
            // A class code is 16 bits unsigned; an entry that is no such number is no class.
            bool ok = false;
            const int code = qs.value("cl").toInt(&ok);
            // The range is tested before the cast, which would otherwise turn 65537 into class 1.
            if (ok && code >= 0 && code <= 0xFFFF)
                classes.insert(quint16(code));
        }
        qs.endArray();
        return classes;
    }
};

bool isExtndMode(const ExtndDisplayMode& mode)
{
    // A plain range test: a mode whose value lies outside EDM_NONE to EDM_DEDICATED fails it, so a
    // new enumerator has to stay between them.
    return mode >= EDM_NONE && mode <= EDM_DEDICATED;
}

// What the options keep in the project, taken together so that the table reads and writes
// plain values; the options apply a read one through their setters.
struct StoredOptions {
    // The member order matters: writeToSettings fills this struct by position.
    QSet<quint16> visibleClasses;
    ExtndDisplayMode cloudDisplayMode = EDM_RGB;
    ExtndDisplayMode modelDisplayMode = EDM_NONE;
    QSet<quint16> modelVisibleClasses;
    double maxSideLength = 0.0;
    bool showWMS = true;
    bool showRasters = true;

    static const SettingsTable<StoredOptions>& table()
    {
        // Built on first use and shared by reading and writing, so both use the same keys.
        // Renaming a key makes values saved under the old one unreachable.
        static const SettingsTable<StoredOptions> t("ViewDisplayOptions", {
            SettingsField("visibleClasses", &StoredOptions::visibleClasses).storedBy<ClassSetCodec>(),
            SettingsField("cloudDisplayMode", &StoredOptions::cloudDisplayMode, EDM_RGB).validIf(isExtndMode),
            SettingsField("modelDisplayMode", &StoredOptions::modelDisplayMode, EDM_NONE).validIf(isExtndMode),
            SettingsField("modelVisibleClasses", &StoredOptions::modelVisibleClasses).storedBy<ClassSetCodec>(),
            SettingsField("maxSideLength", &StoredOptions::maxSideLength, 0.0),
            SettingsField("showWMS", &StoredOptions::showWMS, true),
            SettingsField("showRasters", &StoredOptions::showRasters, true),
        });
        return t;
    }
};

} // namespace

QSet<quint16> ViewDisplayOptions::allClasses()
{
    QSet<quint16> s;
    for (quint16 c = 0; c < kClassCount; ++c)
        s.insert(c);
    return s;
}

// Returns the classes at or above the lower of kClassCount and namedClasses. With namedClasses 20,
// class 25 is returned whatever kClassCount is. Values outside 16 bits are left out, since the
// cast would wrap them: 70000 would become 4464.
QSet<quint16> ViewDisplayOptions::unshownClasses(const QVector<int>& present, int namedClasses)
{
    QSet<quint16> unshown;
    for (const int c : present)
        if (c >= 0 && c <= 0xFFFF && (c >= kClassCount || c >= namedClasses))
            unshown.insert(quint16(c));
    return unshown;
}

// Sorts the classes that have points into two groups and describes each in one phrase; an empty
// string means there is nothing to report. With namedClasses 20 and a larger kClassCount, 300
// points of class 25 and 50 of class 30 give 350 points and the list "25, 30".
QString ViewDisplayOptions::unshownClassesText(const QString& cloud, const QHash<quint16, qint64>& counts,
                                               int namedClasses)
{
    QList<quint16> classes = counts.keys();
    std::sort(classes.begin(), classes.end());
    QStringList notShown, notListed;
    qint64 notShownPoints = 0, notListedPoints = 0;
    for (const quint16 c : classes) {
        if (counts.value(c) <= 0)
            continue;
        // Tested first, so a class beyond both limits is counted once, as not shown.
        if (c >= kClassCount) {
            notShown << QString::number(c);
            notShownPoints += counts.value(c);
        } else if (c >= namedClasses) {
            notListed << QString::number(c);
            notListedPoints += counts.value(c);
        }
    }
    QStringList parts;
    if (!notShown.isEmpty())
        parts << QCoreApplication::translate("ViewDisplayOptions",
                                             "%1 points of classes no view shows (views show classes 0 to %2): %3")
                     .arg(notShownPoints)
                     .arg(kClassCount - 1)
                     .arg(notShown.join(QStringLiteral(", ")));
    if (!notListed.isEmpty())
        parts << QCoreApplication::translate("ViewDisplayOptions",
                                             "%1 points of classes drawn but not listed, so never switched off (the "
                                             "class colour table names classes 0 to %2): %3")
                     .arg(notListedPoints)
                     .arg(namedClasses - 1)
                     .arg(notListed.join(QStringLiteral(", ")));
    if (parts.isEmpty())
        return QString();
    // Both values go into one arg call, so a "%2" inside the cloud's name is not taken for a
    // placeholder.
    return QCoreApplication::translate("ViewDisplayOptions", "Point cloud file %1 holds %2")
        .arg(cloud, parts.join(QStringLiteral("; ")));
}

DisplayMode toDisplayMode(ExtndDisplayMode mode)
{
    switch (mode) {
    case EDM_ELEVATION: return dmHipsometric;
    case EDM_INTENSITY: return dmIntensity;
    case EDM_CLASS: return dmClassification;
    case EDM_MIX: return dmMix;
    case EDM_DEDICATED: return dmDedicated;
    // EDM_RGB lands here, and so do EDM_NONE and EDM_SOLID, which have no case of their own.
    default: return dmRGB;
    }
}

ViewDisplayOptions::ViewDisplayOptions(int id, IDisplayOptionsHost& host)
    : visibleClasses(allClasses()), modelVisibleClasses(allClasses()), viewId(id), m_host(&host)
{
    // The provider may be null, so it is tested before each use. A new one gets the colours and
    // classes at once, because setModelClasses passes nothing on while the set is unchanged.
    modelProvider = host.createModelProvider(QStringLiteral("default"));
    if (modelProvider) {
        modelProvider->setColorSource(modelColorSource);
        modelProvider->setClasses(modelVisibleClasses);
    }
}

// The copy refers to the same model provider and host but has a mutex of its own. The two cloud
// fields are read in the body because o's lock must be held for them.
ViewDisplayOptions::ViewDisplayOptions(const ViewDisplayOptions& o)
    : ProjectEntity(o), modelProvider(o.modelProvider), modelDisplayMode(o.modelDisplayMode),
      modelColorSource(o.modelColorSource), modelVisibleClasses(o.modelVisibleClasses),
      maxSideLength(o.maxSideLength), showWMS(o.showWMS), showRasters(o.showRasters), viewId(o.viewId),
      m_host(o.m_host)
{
    QMutexLocker lock(&o.m_cloudMutex);
    visibleClasses = o.visibleClasses;
    cloudDisplayMode = o.cloudDisplayMode;
}

ViewDisplayOptions& ViewDisplayOptions::operator=(const ViewDisplayOptions& o)
{
    if (this == &o)
        return *this;
    // The snapshot releases o's lock before this object's lock is taken. As the two are never held
    // together, two objects assigned to each other on different threads cannot deadlock.
    const CloudSnapshot cloud = o.cloudSnapshot();
    {
        QMutexLocker lock(&m_cloudMutex);
        visibleClasses = cloud.classes;
        cloudDisplayMode = cloud.mode;
    }
    // The model values go through the setters so that this view's own provider and host are told;
    // viewId, m_host and modelProvider stay as they were.
    setModelDisplayMode(o.modelDisplayMode);
    setModelClasses(o.modelVisibleClasses);
    setModelMaxSideLength(o.maxSideLength);
    showWMS = o.showWMS;
    showRasters = o.showRasters;
    return *this;
}

void ViewDisplayOptions::setCloudDisplayMode(ExtndDisplayMode mode)
{
    {
        // The lock ends with this block, so nothing that render sets off has to wait for it.
        QMutexLocker lock(&m_cloudMutex);
        cloudDisplayMode = mode;
    }
    render(true);
}

ExtndDisplayMode ViewDisplayOptions::getCloudDisplayMode() const
{
    QMutexLocker lock(&m_cloudMutex);
    return cloudDisplayMode;
}

DisplayMode ViewDisplayOptions::getCloudNormalDisplayMode() const
{
    return toDisplayMode(getCloudDisplayMode());
}

// Only stores the set: unlike setCloudDisplayMode it does not call render.
void ViewDisplayOptions::setCloudClasses(const QSet<quint16>& classes)
{
    QMutexLocker lock(&m_cloudMutex);
    visibleClasses = classes;
}

ViewDisplayOptions::CloudSnapshot ViewDisplayOptions::cloudSnapshot() const
{
    QMutexLocker lock(&m_cloudMutex);
    // Mode and classes come from one locked moment, so they belong together. The normal mode is
    // derived from the field directly, as the getter would lock the mutex a second time.
    return CloudSnapshot{cloudDisplayMode, toDisplayMode(cloudDisplayMode), visibleClasses};
}

void ViewDisplayOptions::sendColorSource()
{
    if (modelProvider)
        modelProvider->setColorSource(modelColorSource);
}

void ViewDisplayOptions::setModelPointProviders(const QList<PointsProviderPtr>& providers)
{
    if (modelProvider)
        modelProvider->setPointProviders(providers);
    render(false);
}

// Works by the change from the current mode. Leaving EDM_NONE attaches the provider to the view,
// and returning to it detaches the provider. Going from EDM_NONE to EDM_CLASS, for example,
// attaches it, clears hasStillColor, sets dmClassification and then sends the colour source.
// Repeating the current mode leaves the colour source as it is but still sends it and renders.
void ViewDisplayOptions::setModelDisplayMode(ExtndDisplayMode mode)
{
    const ExtndDisplayMode current = modelDisplayMode;
    if (current == EDM_NONE && mode != EDM_NONE && modelProvider)
        m_host->attachModelProvider(viewId, modelProvider);
    switch (mode) {
    case EDM_NONE:
        if (current != EDM_NONE && modelProvider)
            m_host->detachModelProvider(viewId, modelProvider->getName());
        break;
    case EDM_SOLID:
        if (current != mode)
            modelColorSource.hasStillColor = true;
        break;
    case EDM_RGB:
    case EDM_ELEVATION:
    case EDM_INTENSITY:
    case EDM_CLASS:
    case EDM_MIX:
    case EDM_DEDICATED:
        if (current != mode) {
            modelColorSource.hasStillColor = false;
            modelColorSource.displayMode = toDisplayMode(mode);
        }
        break;
    }
    sendColorSource();
    modelDisplayMode = mode;
    render(false);
}

void ViewDisplayOptions::setModelClasses(const QSet<quint16>& classes)
{
    if (classes == modelVisibleClasses)
        return;
    modelVisibleClasses = classes;
    if (modelProvider)
        modelProvider->setClasses(classes);
    render(false);
}

void ViewDisplayOptions::setModelSolidColor(SRGBA color)
{
    modelColorSource.stillColor = color;
    sendColorSource();
    render(false);
}

void ViewDisplayOptions::setModelMaxSideLength(double length)
{
    maxSideLength = length;
    if (modelProvider)
        modelProvider->setMaxSideLength(length);
    render(false);
}

void ViewDisplayOptions::setRasterVisibility(bool visible)
{
    showRasters = visible;
    m_host->forceRenderingEngineRepaint();
}

void ViewDisplayOptions::setWMSVisibility(bool visible)
{
    showWMS = visible;
    m_host->forceRenderingEngineRepaint();
}

void ViewDisplayOptions::writeToSettings(QSettings& qs)
{
    const CloudSnapshot cloud = cloudSnapshot();
    // Filled by position: the sets, the modes and the flags each come in pairs, so two swapped
    // members would still compile.
    StoredOptions stored{cloud.classes, cloud.mode, modelDisplayMode, modelVisibleClasses, maxSideLength, showWMS,
                         showRasters};
    StoredOptions::table().write(stored, qs);
    // The model's colours keep a group of their own inside the options' group.
    qs.beginGroup(StoredOptions::table().group());
    modelColorSource.writeToSettings(qs);
    qs.endGroup();
}

// Stores the values first and then replays the model ones, so that whatever the setters set off
// already sees the loaded state.
void ViewDisplayOptions::readFromSettings(QSettings& qs)
{
    StoredOptions stored;
    StoredOptions::table().read(stored, qs);
    qs.beginGroup(StoredOptions::table().group());
    modelColorSource.readFromSettings(qs);
    qs.endGroup();
    modelVisibleClasses = stored.modelVisibleClasses;
    maxSideLength = stored.maxSideLength;
    showWMS = stored.showWMS;
    showRasters = stored.showRasters;
    {
        QMutexLocker lock(&m_cloudMutex);
        visibleClasses = stored.visibleClasses;
        cloudDisplayMode = stored.cloudDisplayMode;
    }
    // Passing through EDM_NONE makes the stored mode count as a change. If EDM_CLASS were both
    // current and stored, a single call would skip its case and leave hasStillColor and
    // displayMode as modelColorSource read them.
    setModelDisplayMode(EDM_NONE);
    setModelDisplayMode(stored.modelDisplayMode);
    // The classes read are already stored, so the setter would not pass them on: the model
    // provider gets them here, else it would keep building with the earlier classes.
    if (modelProvider)
        modelProvider->setClasses(modelVisibleClasses);
    // These setters store the value again without comparing it, so passing a member its own value
    // is enough to send it to the provider.
    setModelMaxSideLength(maxSideLength);
    setModelSolidColor(modelColorSource.stillColor);
}
