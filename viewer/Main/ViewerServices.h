#pragma once
// The one place that wires the viewer: it installs every process-wide hook of the libraries
// below the window in its constructor, and removes them in reverse order in its destructor,
// so that a library call made outside its lifetime fails with the hook's error instead of
// skipping its work. The main window builds it once, as soon as its view window (the
// renderer) exists and before its docks or anything that reads or converts data, and
// destroys it after the project panel and the view window are gone.
// It owns the objects that only wire (the conversion queue, the data file and cloud points
// factories, the node dialog factory) and the project's server connection records.
// GUI thread only.
//
// What it installs, in order (the destructor undoes the same list backwards):
//  1. TempFilePool::raiseOpenFilesLimit(), and the meta-types of the values that cross
//     threads (registerMetaTypes); both for the whole run, nothing to undo.
//  2. Logging: setLogStateObserver, mirroring the log's state into appstate.logFileName
//     and appstate.useLog.
//  3. CheckDiskSpace::setThresholdSource: appstate.lowDiskSpaceGB.
//  4. cacheTools::setCacheRoot: appstate.getCacheDir().
//  5. CubePointsProvider::setRenderingCapacity: g_gpuInfo.GetRenderingCapacity() (a value
//     for the whole run, nothing to undo).
//  6. The notifier: StringUtils::setNotifier, UserMessages::install (the small widgets),
//     g_gpuInfo.setNotifier (the probe's boxes), appstate.coordInfo.setNotifier, and
//     appstate.setNotifier (which then shows what start-up kept for it), and
//     GdalInput::setHoldReporter (rasters a wait of the window's input refused, said once).
//  7. The coordinate-system shell: appstate.coordInfo.setShell.
//  8. appstate.setWindowLayout, appstate.setProjectLoadTarget, appstate.setViewManager.
//  9. Settings::DisplaySettings::getInstance()->setViewManager: redraws after display
//     settings change.
// 10. ListEntry::setFileFactory: the data file factory (DataFileFactory).
// 11. CloudFile::setPointsFactory (CloudPointsFactory over the view feeds) and
//     CloudFile::setConversionQueue (CloudConvertManager reporting to the notifier and the
//     conversion host).
// 12. node::setDialogFactory: the project tree's node dialogs (NodeDialogFactory).
// 13. PropertyInspector::setHost: the property inspectors' dock.
// The colouring of display passes is no hook: every read pass takes it, with the global
// origin, in its read context (PointsReadContext, DisplayCalc::currentReadContext()).
#include "PointsConversion/CloudConvertManager.h"
#include "PointsConversion/CloudPoints.h"
#include "PointsConversion/DataFileFactory.h"
#include "ProjectManager/Tree/Dialogs/NodeDialogFactory.h"
#include "Server/VexalServerConnectionInfos.h"

class IConversionHost;
class ICoordsysShell;
class INotifier;
class IProjectLoadTarget;
class IPropertyInspectorHost;
class IViewFeeds;
class IViewManager;
class IWindowLayout;

class ViewerServices {
public:
    // The window's implementations of the seams. Each must outlive the services object.
    struct Seams {
        INotifier& notifier;                       // status bar and message boxes
        IViewManager& viewManager;                 // the renderer's redraw requests
        IViewFeeds& viewFeeds;                     // the renderer's per-view point feeds
        IConversionHost& conversionHost;           // the project panel's part of conversions
        IWindowLayout& windowLayout;               // the main window's geometry and state
        IProjectLoadTarget& projectLoadTarget;     // the panel while a project is loaded
        ICoordsysShell& coordsysShell;             // window title, clipping boxes, documents
        IPropertyInspectorHost& propertyInspectorHost; // the "Property Inspector" dock
    };

    explicit ViewerServices(const Seams& seams);
    ~ViewerServices();
    ViewerServices(const ViewerServices&) = delete;
    ViewerServices& operator=(const ViewerServices&) = delete;

    // The queue of cloud conversions, where the clouds of the data lists queue their jobs.
    CloudConvertManager& conversionQueue() { return m_conversionQueue; }
    DataFileFactory& dataFileFactory() { return m_dataFiles; }
    // The project's server connections (appstate.QSCons while the services stand).
    VexalServerConnectionInfos& serverConnections() { return m_serverConnections; }

    // Registers with Qt's meta-type system the value types that travel in queued signals
    // between the threads of the libraries below the window. Idempotent.
    static void registerMetaTypes();

private:
    void install();
    void uninstall();

    Seams m_seams;
    DataFileFactory m_dataFiles;
    CloudPointsFactory m_pointsFactory;
    CloudConvertManager m_conversionQueue;
    NodeDialogFactory m_nodeDialogs;
    VexalServerConnectionInfos m_serverConnections;
};
