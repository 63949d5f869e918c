/*
 * Connects process-wide library hooks to the window's seams and to objects held as members here.
 * The constructor body registers the meta-types and then installs the hooks; the destructor clears
 * them while the members still exist. Most hooks keep a plain pointer, so their targets have to
 * stay alive from install to uninstall. Some settings are handed over as functions to be asked
 * later, others as values read once during installation.
 */
#include "Main/ViewerServices.h"

#include "Cameras/UserCameras/CameraDefinition.h"
#include "Common/BaseClass.h"
#include "Common/CheckDiskSpace.h"
#include "Common/GdalInput.h"
#include "Common/GeometryStructs.h"
#include "Common/Logging.h"
#include "Common/StartupFile.h"
#include "Common/StringUtils.h"
#include "Common/TempFilePool.h"
#include "GpuInfo/GraphicCardInfo.h"
#include "Models/ModelData.h"
#include "Models/TrianglesBuffer.h"
#include "Models/Triangulation/TriangleData.h"
#include "PointsConversion/CloudFile.h"
#include "PointsInternal/CubePointsProvider.h"
#include "PointsInternal/PointsBuffer.h"
#include "PointsInternal/PointsProvider.h"
#include "PointsInternal/RAMPointsCache.h"
#include "RenderingEngine/RenderingPortion.h"
#include "PointsInternal/cacheTools.h"
#include "ProjectManager/PropertyInspectors/PropertyInspector.h"
#include "ProjectManager/Tree/node.h"
#include "PointsInternal/PointsReadContext.h"
#include "Settings/ListEntry.h"
#include "Settings/ViewerState.h"
#include "SettingsManager/DisplaySettings.h"
#include "VelkorGeometry/CPlane.h"
#include "VelkorGeometry/CVector2d.h"
#include "VelkorGeometry/CVector3d.h"
#include "WMS/WMSSimpleSource.h"
#include "Widgets/UserMessages.h"

#include <QMetaType>
#include <QSet>

// Copying the seams copies references, not the objects behind them. The factory and the queue are
// built in the initializer list, so they are complete before install publishes their addresses.
ViewerServices::ViewerServices(const Seams& seams)
    : m_seams(seams)
    , m_pointsFactory(seams.viewFeeds)
    , m_conversionQueue(seams.notifier, seams.conversionHost)
{
    TempFilePool::raiseOpenFilesLimit();
    registerMetaTypes();
    install();
}

ViewerServices::~ViewerServices()
{
    // Has to happen in the destructor body: the members are destroyed right after it, and the
    // hooks must not still point at them then.
    uninstall();
}

void ViewerServices::registerMetaTypes()
{
    // The text matters as well as the type: where Qt looks up a queued argument by name, it uses
    // the spelling of the signal's signature. That is why TriangleChunks is registered below under
    // its written-out template name.
    qRegisterMetaType<MessageLevel>("MessageLevel");
    qRegisterMetaType<DisplayMode>("DisplayMode");
    qRegisterMetaType<TevStatus>("TevStatus");
    qRegisterMetaType<colorEntries>("colorEntries");
    qRegisterMetaType<SRGBA>("SRGBA");
    qRegisterMetaType<SDoubleBBox>("SDoubleBBox");
    qRegisterMetaType<QList<SDoubleBBox>>("QList<SDoubleBBox>");
    qRegisterMetaType<SDoubleRect>("SDoubleRect");
    qRegisterMetaType<double3>("double3");
    qRegisterMetaType<QSet<int>>("QSet<int>");
    qRegisterMetaType<CVector2d>("CVector2d");
    qRegisterMetaType<CVector3d>("CVector3d");
    qRegisterMetaType<CameraDefinition>("CameraDefinition");
    qRegisterMetaType<CPlane>("CPlane");
    qRegisterMetaType<QList<CPlane>>("QList<CPlane>");
    qRegisterMetaType<Planes>("Planes");
    qRegisterMetaType<RenderingPortionPtr>("RenderingPortionPtr");
    qRegisterMetaType<PointsBufferPtr>("PointsBufferPtr");
    qRegisterMetaType<PointsProviderPtr>("PointsProviderPtr");
    qRegisterMetaType<PointsReadContext>("PointsReadContext");
    qRegisterMetaType<RAMPointsCachePtr>("RAMPointsCachePtr");
    qRegisterMetaType<TriangleChunks>("QList<QVector<TriangleData> >");
    qRegisterMetaType<QList<TrianglesBuffer>>("QList<TrianglesBuffer>");
    qRegisterMetaType<ModelVertexBufferPtrHash>("ModelVertexBufferPtrHash");
    qRegisterMetaType<QList<ModelVertexBufferPtr>>("QList<ModelVertexBufferPtr>");
    qRegisterMetaType<ModelReadSettings>("ModelReadSettings");
    qRegisterMetaType<QSet<quint16>>("QSet<quint16>");
}

void ViewerServices::install()
{
    setLogStateObserver([](const QString& fileName, bool on) {
        appstate.logFileName = fileName;
        appstate.useLog = on;
    });
    // Passed as a function, so the threshold can be read from appstate when it is needed and a
    // changed setting is seen.
    CheckDiskSpace::setThresholdSource([] { return appstate.lowDiskSpaceGB; });
    // Unlike the threshold, this is a value taken now: a later change of the cache directory
    // reaches cacheTools only through another setCacheRoot call.
    cacheTools::setCacheRoot(appstate.getCacheDir());
    CubePointsProvider::setRenderingCapacity(g_gpuInfo.GetRenderingCapacity());
    // A WMS map becomes one texture: never larger than the card takes.
    WMSSimpleSource::setTextureSideSource([] { return g_gpuInfo.getMaxTextureSize(); });

    // Refers to the seam's own object. The hold reporter below captures it by reference and runs
    // after this function has returned, so it depends on the notifier's lifetime, not on this
    // local name.
    INotifier& notifier = m_seams.notifier;
    StringUtils::setNotifier(&notifier);
    StartupFile::setNotifier(&notifier);
    UserMessages::install(&notifier);
    g_gpuInfo.setNotifier(&notifier);
    appstate.coordInfo.setNotifier(&notifier);
    appstate.setNotifier(&notifier);
    // Rasters the window's wait refused for their systems' sake are said once a wait.
    GdalInput::setHoldReporter([&notifier](const QString& text) {
        // The same text goes to the status bar as a warning and into a message box.
        notifier.showStatus(text, mlWarning);
        notifier.showMessage(MessageKind::Warning, QStringLiteral("Rasters not opened"), text);
    });
    appstate.coordInfo.setShell(&m_seams.coordsysShell);

    appstate.setWindowLayout(&m_seams.windowLayout);
    appstate.setProjectLoadTarget(&m_seams.projectLoadTarget);
    appstate.setViewManager(&m_seams.viewManager);
    // A plain pointer to a member of this object, valid only as long as the services stand.
    appstate.QSCons = &m_serverConnections;
    // A removed connection takes its password with it (the list is ours: no disconnect).
    QObject::connect(&m_serverConnections, &VexalServerConnectionInfos::loginRemoved, &m_serverConnections,
                     [](const QString& key) { appstate.secrets().remove(key); });
    Settings::DisplaySettings::getInstance()->setViewManager(&m_seams.viewManager);

    // From here on the hooks mostly receive addresses of this object's own members, so a second
    // owner or a moved object would leave them pointing at the wrong place.
    ListEntry::setFileFactory(&m_dataFiles);
    CloudFile::setPointsFactory(&m_pointsFactory);
    CloudFile::setConversionQueue(&m_conversionQueue);
    node::setDialogFactory(&m_nodeDialogs);
    PropertyInspector::setHost(&m_seams.propertyInspectorHost);
}

void ViewerServices::uninstall()
{
    // Taking the hooks out from the last installed to the first keeps the notifier in place while
    // the factories, the queue and the view hooks are removed.
    PropertyInspector::setHost(nullptr);
    node::setDialogFactory(nullptr);
    CloudFile::setConversionQueue(nullptr);
    CloudFile::setPointsFactory(nullptr);
    ListEntry::setFileFactory(nullptr);

    Settings::DisplaySettings::getInstance()->setViewManager(nullptr);
    // QSCons is an open field that other code can point elsewhere, so it is cleared only if it
    // still holds our list; a pointer to another list is left alone.
    if (appstate.QSCons == &m_serverConnections)
        appstate.QSCons = nullptr;
    appstate.setViewManager(nullptr);
    appstate.setProjectLoadTarget(nullptr);
    appstate.setWindowLayout(nullptr);

    appstate.coordInfo.setShell(nullptr);
    // An empty function drops the lambda that refers to the notifier, before the notifier pointers
    // themselves are cleared.
    GdalInput::setHoldReporter({});
    appstate.setNotifier(nullptr);
    appstate.coordInfo.setNotifier(nullptr);
    g_gpuInfo.setNotifier(nullptr);
    UserMessages::install(nullptr);
    StartupFile::setNotifier(nullptr);
    StringUtils::setNotifier(nullptr);

    cacheTools::setCacheRoot(QString());
    CheckDiskSpace::setThresholdSource({});
    WMSSimpleSource::setTextureSideSource({});
    // Goes last, so appstate still follows changes of the log's state during all the steps above.
    setLogStateObserver({});
}
