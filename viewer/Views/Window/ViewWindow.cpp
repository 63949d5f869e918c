/*
 * Builds the renderer, the tool stack and the view controls, joins them, and then mostly forwards
 * calls between them. Construction leaves the window without a drawing widget;
 * initializeConnections makes the first one, and the stereo slots may later swap it. openGLWidget,
 * engine and setWidgetRenderer describe one widget and change together. Clicks in the title bars
 * travel from the view controls through the renderer's signals to the window's menu slots, while
 * tool results come in through setOutput and leave as signals found by name.
 */
#include "Views/Window/ViewWindow.h"

#include "Settings/ViewerState.h"
#include "Views/Window/IViewWindowSections.h"
#include "Views/Window/IViewWindowShell.h"
#include "ui_viewwindow.h"

#include <QClipboard>
#include <QDebug>
#include <QGuiApplication>
#include <QLayout>
#include <QOpenGLWidget>

#include <stdexcept>

// Members are built in the order of their declaration, not of this list: renderer and
// functionStack must stay declared ahead of toolViews and rendererStack, which take them by
// reference. viewControls and functionStack receive *this while later members such as engine and
// document have no value yet, so their constructors must not call back through it.
ViewWindow::ViewWindow(const ViewWindowSetup& setup, QWidget* parent)
    : QWidget(parent),
      ui(new Ui::ViewWindow),
      shell(setup.shell),
      notifier(setup.notifier),
      engineFactory(setup.engineFactory),
      viewControls(*this),
      renderer(setup.capacities.rendering, setup.capacities),
      functionStack(*this),
      toolViews(renderer, functionStack),
      rendererStack(functionStack),
      cameraManager(this)
{
    // setOutput passes this type by name through invokeMethod, and a queued delivery can copy the
    // argument only if the type is registered.
    qRegisterMetaType<FunctionOutputValues>("FunctionOutputValues");
    ui->setupUi(this);
    connectDataLists();

    renderer.setViewControls(&viewControls);
    modelLayerHost = std::make_unique<RendererModelLayerHost>(renderer);
    modelLayer = std::make_unique<ModelLayer>(*modelLayerHost);
    // Read, changed in three fields and written back whole, so any other field keeps what the
    // renderer had in it.
    RendererNeighbours parts = renderer.getNeighbours();
    parts.functionStack = &rendererStack;
    parts.cameraManager = &cameraManager;
    parts.models = modelLayer.get();
    renderer.setNeighbours(parts);
    setSnapper(false);
    connectRendererMenus();
    connect(&renderer, &Renderer::publishPointSizeChangeRequest, this, &ViewWindow::publishPointSizeChangeRequest);
}

ViewWindow::~ViewWindow()
{
    // Without initializeConnections there is no widget and setWidgetRenderer is empty; calling it
    // would throw. The members are destroyed after this body, so the context made current here is
    // still current when the renderer goes.
    if (openGLWidget) {
        // The widget outlives the renderer (it is a child): it must not call into it any
        // more, and what the renderer frees on the card goes in the widget's context.
        setWidgetRenderer(nullptr);
        // The factory can be replaced through the setup, so the widget need not be a
        // QOpenGLWidget.
        if (auto* gl = qobject_cast<QOpenGLWidget*>(openGLWidget))
            gl->makeCurrent();
    }
    // Frees only the struct of pointers; the widgets it names belong to their Qt parents.
    delete ui;
}

// The data lists of the application state tell the window when clouds come and go, their
// lowest Z changes and a raster or a WMS source is shown or hidden.
void ViewWindow::connectDataLists()
{
    connect(&appstate.LASfiles, &ListEntries::minZChanged, this, &ViewWindow::SetMinZ);
    connect(&appstate.LASfiles, &ListEntries::countChanged, this, &ViewWindow::NumberOfFilesChanged);
    connect(&appstate.srvDownloads, &ListEntries::minZChanged, this, &ViewWindow::SetMinZ);
    connect(&appstate.srvDownloads, &ListEntries::countChanged, this, &ViewWindow::NumberOfFilesChanged);
    connect(&appstate.IMGfiles, &ListEntries::visibleChanged, this, &ViewWindow::ChangeIMGVisibility);
    connect(&appstate.WMSsources, &SrcEntries::visibleChanged, this, &ViewWindow::ChangeWMSVisibility);
}

// The title bars' clicks become the renderer's menu requests, which this window answers.
void ViewWindow::connectRendererMenus()
{
    ViewControls* c = &viewControls;
    Renderer* r = &renderer;
    // Signals are chained to signals: the renderer merely re-emits each request. Closing a view is
    // the exception, as it goes straight to a renderer slot and opens no menu.
    connect(c, &ViewControls::viewMenuRequested, r, &Renderer::viewMenuRequested);
    connect(c, &ViewControls::cameraMenuRequested, r, &Renderer::cameraMenuRequested);
    connect(c, &ViewControls::projectionMenuRequested, r, &Renderer::projectionMenuRequested);
    connect(c, &ViewControls::zoomMenuRequested, r, &Renderer::zoomMenuRequested);
    connect(c, &ViewControls::linkMenuRequested, r, &Renderer::linkMenuRequested);
    connect(c, &ViewControls::displayModeMenuRequested, r, &Renderer::displayModeMenuRequested);
    connect(c, &ViewControls::modelDisplayModeMenuRequested, r, &Renderer::modelDisplayModeMenuRequested);
    connect(c, &ViewControls::crossSectionMenuRequested, r, &Renderer::crossSectionMenuRequested);
    connect(c, &ViewControls::showHiddenButtonsMenuRequested, r, &Renderer::showHiddenButtonsMenuRequested);
    connect(c, &ViewControls::viewCloseRequested, r, &Renderer::closeView);

    connect(r, &Renderer::viewMenuRequested, this, &ViewWindow::showViewMenu);
    connect(r, &Renderer::cameraMenuRequested, this, &ViewWindow::showCameraMenu);
    connect(r, &Renderer::projectionMenuRequested, this, &ViewWindow::showProjectionMenu);
    connect(r, &Renderer::zoomMenuRequested, this, &ViewWindow::showZoomMenu);
    connect(r, &Renderer::linkMenuRequested, this, &ViewWindow::showLinkMenu);
    connect(r, &Renderer::showHiddenButtonsMenuRequested, this, &ViewWindow::showInvisibleMenus);
    connect(r, &Renderer::displayModeMenuRequested, this, &ViewWindow::showDisplayModeMenu);
    // The class also has a slot of this name without arguments, so the plain address would be
    // ambiguous.
    connect(r, &Renderer::modelDisplayModeMenuRequested, this, qOverload<const QPoint&>(&ViewWindow::showModelDisplayModeMenu));
    connect(r, &Renderer::crossSectionMenuRequested, this, &ViewWindow::showCrossSectionMenu);
}

void ViewWindow::initializeConnections()
{
    setOpenGLRenderEngine();
}

void ViewWindow::setToolParts(ICrossSectionManager* crossSections, IProfilerManager* profilerManager,
                              IDocumentSheet* documentSheet)
{
    crossSectionPlanes = crossSections ? crossSections : &noCrossSections;
    profiler = profilerManager ? profilerManager : &noProfile;
    if (documentSheet)
        document = documentSheet;
}

// --- the drawing widget ---

void ViewWindow::setRenderEngine(bool quadBufferStereo)
{
    // Noted before openGLWidget changes, since the end of the method needs it again.
    const bool replacing = openGLWidget != nullptr;
    if (replacing) {
        // Both links are cut while the old widget still exists: the renderer gives up the engine
        // first, then the widget gives up the renderer, so deleting it cannot lead to a draw
        // through a dead pointer.
        renderer.setRenderingEngine(nullptr);
        setWidgetRenderer(nullptr);
        ui->frame->layout()->removeWidget(openGLWidget);
        delete openGLWidget;
        openGLWidget = nullptr;
        engine = nullptr;
    }
    const RenderingEngineWidget made = engineFactory(ui->frame, renderer, quadBufferStereo);
    openGLWidget = made.widget;
    engine = made.engine;
    setWidgetRenderer = made.setRenderer;
    ui->frame->layout()->addWidget(openGLWidget);
    renderer.setRenderingEngine(engine);
    // The stereo slots compare against this to decide whether the widget must be swapped.
    renderingEngineType = quadBufferStereo ? RENDERING_ENGINE_OPEN_GL_QUAD_BUFFER_STEREO : RENDERING_ENGINE_OPEN_GL;
    // What the old widget held on the card went with it: the previews are made again.
    if (replacing)
        renderer.requestFullRenderAllViews(true);
}

void ViewWindow::setRedCyanAnaglyphStereoProjection()
{
    // The widget is rebuilt only when its type differs, and before the projection is set, so the
    // stereo view is first drawn by the right engine.
    if (renderingEngineType != RENDERING_ENGINE_OPEN_GL)
        setOpenGLRenderEngine();
    renderer.setStereoProjection();
}

void ViewWindow::setQuadBufferStereoProjection()
{
    if (renderingEngineType != RENDERING_ENGINE_OPEN_GL_QUAD_BUFFER_STEREO)
        setOpenGLQuadBufferStereoRenderEngine();
    renderer.setStereoProjection();
}

// --- FunctionContext ---

RenderingEngine& ViewWindow::getRenderingEngine()
{
    // The reference handed out dies when setRenderEngine swaps the widget, so callers should ask
    // again rather than keep it.
    if (!engine)
        throw std::logic_error("ViewWindow::getRenderingEngine - no drawing widget before initializeConnections");
    return *engine;
}

CVector3d ViewWindow::getGlobalOrigin() const
{
    return appstate.coordInfo.GetOrigin();
}

// For "MeasureDistanceFunction" the signal looked up is
// MeasureDistanceFunctionOutput(FunctionOutputValues). A new tool with results needs a signal of
// exactly that form; a misspelt one is dropped without a message.
void ViewWindow::setOutput(const QString& functionClassName, const FunctionOutputValues& values)
{
    // Looked up first: a tool without an output signal of its own (the define-camera tool)
    // publishes nothing, and says nothing either (invokeMethod would warn of the missing method).
    const QByteArray signal = (functionClassName + QStringLiteral("Output")).toUtf8();
    if (metaObject()->indexOfSignal(QMetaObject::normalizedSignature(signal + "(FunctionOutputValues)")) < 0)
        return;
    QMetaObject::invokeMethod(this, signal.constData(), Qt::AutoConnection, Q_ARG(FunctionOutputValues, values));
}

IFunctionShell& ViewWindow::getShell()
{
    return shell;
}

// --- tools and keys ---

void ViewWindow::popFunction()
{
    qDebug() << "esc pressed, popping function";
    // The tool is taken off before the shell goes back to the previous prompt, and the repaint
    // comes last, so it shows the stack as it now stands.
    functionStack.popFunction();
    shell.setPrevStatusPromptAndName();
    renderer.forceRenderingEngineRepaint();
}

void ViewWindow::backspaceFunction()
{
    // Repaints only when the stack reports that it handled the key.
    if (functionStack.backspace())
        renderer.forceRenderingEngineRepaint();
}

// --- the renderer's operations ---

void ViewWindow::FitAll()
{
    // The cameras move first, then the tiles drawn for their old positions are dropped and
    // rendering starts anew. The false keeps the colour buffers, as framing changes no colours.
    renderer.zoomAll(0);
    renderer.invalidateAllTiles();
    renderer.requestFullRenderAllViews(false);
}

void ViewWindow::FitClouds()
{
    renderer.zoomAllClouds();
    renderer.invalidateAllTiles();
    renderer.requestFullRenderAllViews(false);
}

void ViewWindow::ApplyRedraw(bool rebuildColorBuffers)
{
    renderer.invalidateAllTiles();
    renderer.requestFullRenderAllViews(rebuildColorBuffers);
}

void ViewWindow::setSnapper(bool snapActive)
{
    snapper.connectStack(functionStack, snapActive);
}

void ViewWindow::getActiveViewsUpdate(QList<int> a_ActiveViewsList)
{
    // Clearing first makes the list replace the earlier choice instead of adding to it. Ids
    // without a view are skipped, and as_const keeps the loop from detaching the shared list.
    renderer.cleanViewsActiveFlag();
    for (int id : std::as_const(a_ActiveViewsList))
        if (ViewPtr view = renderer.getView(id))
            view->setActiveFlag(true);
}

void ViewWindow::ZoomIn()
{
    QGuiApplication::clipboard()->setImage(renderer.depthMapImageOfFirstView());
}

void ViewWindow::keysChanged(const QSet<int>& keys)
{
    QString line;
    // QSet has no fixed order, so the same keys may be printed in a different sequence.
    for (int key : keys)
        line += QString::number(key) + QLatin1Char(' ');
    qDebug().noquote() << line;
}

void ViewWindow::testMe(QVector<int> values)
{
    for (int i = 0; i < values.size(); ++i)
        qDebug() << "Val" << i << values[i];
}

// --- what the title bars ask ---

int ViewWindow::getNumberOfViewports() const
{
    // The host interface asks for a const method, but the splitter is reached through a non-const
    // getter; only its count is read.
    return const_cast<Renderer&>(renderer).getViewportSplitter().getNumberOfViewports();
}

bool ViewWindow::viewShowsSection(int viewId) const
{
    // False until setSections has supplied the sections. A view counts if it holds a cross section
    // or is the profile's own view.
    return sections && (sections->viewContainsCrossSection(viewId) || sections->profileViewId() == viewId);
}

void ViewWindow::removeCrossSectionByViewId(int viewId)
{
    if (sections)
        sections->removeCrossSectionByViewId(viewId, false);
}
