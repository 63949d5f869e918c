#include "RenderingEngine/ViewDisplayOptions.h"

#include <QSettings>

#include <algorithm>

namespace {

void writeClasses(QSettings& qs, const char* name, const QSet<short>& classes)
{
    QList<short> sorted(classes.begin(), classes.end());
    std::sort(sorted.begin(), sorted.end());
    qs.beginWriteArray(name, int(sorted.size()));
    for (int i = 0; i < sorted.size(); ++i) {
        qs.setArrayIndex(i);
        qs.setValue("cl", int(sorted[i]));
    }
    qs.endArray();
}

QSet<short> readClasses(QSettings& qs, const char* name)
{
    QSet<short> classes;
    const int n = qs.beginReadArray(name);
    for (int i = 0; i < n; ++i) {
        qs.setArrayIndex(i);
        classes.insert(short(qs.value("cl").toInt()));
    }
    qs.endArray();
    return classes;
}

ExtndDisplayMode toExtndMode(int value, ExtndDisplayMode fallback)
{
    return (value >= EDM_NONE && value <= EDM_DEDICATED) ? ExtndDisplayMode(value) : fallback;
}

QSet<short> allClasses()
{
    QSet<short> s;
    for (short c = 0; c < ViewDisplayOptions::kClassCount; ++c)
        s.insert(c);
    return s;
}

} // namespace

DisplayMode toDisplayMode(ExtndDisplayMode mode)
{
    switch (mode) {
    case EDM_ELEVATION: return dmHipsometric;
    case EDM_INTENSITY: return dmIntensity;
    case EDM_CLASS: return dmClassification;
    case EDM_MIX: return dmMix;
    case EDM_DEDICATED: return dmDedicated;
    default: return dmRGB;
    }
}

ViewDisplayOptions::ViewDisplayOptions(int id, IDisplayOptionsHost& host)
    : visibleClasses(allClasses()), modelVisibleClasses(allClasses()), viewId(id), m_host(&host)
{
    modelProvider = host.createModelProvider(QStringLiteral("default"));
    if (modelProvider) {
        modelProvider->setColorSource(modelColorSource);
        modelProvider->setClasses(modelVisibleClasses);
    }
}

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
    const CloudSnapshot cloud = o.cloudSnapshot();
    {
        QMutexLocker lock(&m_cloudMutex);
        visibleClasses = cloud.classes;
        cloudDisplayMode = cloud.mode;
    }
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

void ViewDisplayOptions::setCloudClasses(const QSet<short>& classes)
{
    QMutexLocker lock(&m_cloudMutex);
    visibleClasses = classes;
}

ViewDisplayOptions::CloudSnapshot ViewDisplayOptions::cloudSnapshot() const
{
    QMutexLocker lock(&m_cloudMutex);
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

void ViewDisplayOptions::setModelClasses(const QSet<short>& classes)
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

void ViewDisplayOptions::writeToSettings(QSettings& qs)
{
    const CloudSnapshot cloud = cloudSnapshot();
    qs.beginGroup("ViewDisplayOptions");
    writeClasses(qs, "visibleClasses", cloud.classes);
    qs.setValue("cloudDisplayMode", int(cloud.mode));
    qs.setValue("modelDisplayMode", int(modelDisplayMode));
    modelColorSource.writeToSettings(qs);
    writeClasses(qs, "modelVisibleClasses", modelVisibleClasses);
    qs.setValue("maxSideLength", maxSideLength);
    qs.setValue("showWMS", showWMS);
    qs.setValue("showRasters", showRasters);
    qs.endGroup();
}

void ViewDisplayOptions::readFromSettings(QSettings& qs)
{
    qs.beginGroup("ViewDisplayOptions");
    const QSet<short> classes = readClasses(qs, "visibleClasses");
    const ExtndDisplayMode cloudMode = toExtndMode(qs.value("cloudDisplayMode", int(EDM_RGB)).toInt(), EDM_RGB);
    const ExtndDisplayMode modelMode = toExtndMode(qs.value("modelDisplayMode", int(EDM_NONE)).toInt(), EDM_NONE);
    modelColorSource.readFromSettings(qs);
    modelVisibleClasses = readClasses(qs, "modelVisibleClasses");
    maxSideLength = qs.value("maxSideLength", 0.0).toDouble();
    showWMS = qs.value("showWMS", true).toBool();
    showRasters = qs.value("showRasters", true).toBool();
    qs.endGroup();
    {
        QMutexLocker lock(&m_cloudMutex);
        visibleClasses = classes;
        cloudDisplayMode = cloudMode;
    }
    setModelDisplayMode(EDM_NONE);
    setModelDisplayMode(modelMode);
    // The classes read are already stored, so the setter would not pass them on: the model
    // provider gets them here, else it would keep building with the earlier classes.
    if (modelProvider)
        modelProvider->setClasses(modelVisibleClasses);
    setModelMaxSideLength(maxSideLength);
    setModelSolidColor(modelColorSource.stillColor);
}
