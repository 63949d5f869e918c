/*
 * Supplies the working parts of the headless tool tests: a point source, views with real cameras,
 * and managers whose calls are recorded for tests to compare. FakeContext owns them and the stack,
 * and copies the stack's signals into its own logs. For an event, updateCoords turns a window
 * pixel into viewport, camera and global coordinates, creating a view when its viewport is first
 * met. A point source is read by reset, then readPoints until a portion is empty.
 */
#include "ToolTestSupport.h"

#include "RenderingEngine/RenderingEngine.h"
#include "Views/Viewport.h"

#include <QCoreApplication>

// --- ListProvider ---

QStringList ListProvider::Log::take()
{
    // Copies of a provider share this log, so reading and clearing happen under one lock; an entry
    // added by another thread is neither lost nor returned twice.
    std::lock_guard<std::mutex> lock(mutex);
    QStringList r = reads;
    reads.clear();
    return r;
}

ListProvider::ListProvider(QString name, std::vector<Point> points, CVector3d origin, std::shared_ptr<Log> log)
    : m_name(std::move(name)),
      m_points(std::make_shared<const std::vector<Point>>(std::move(points))),
      m_origin(origin),
      m_log(std::move(log))
{
}

void ListProvider::reset(int, Planes planes, const PointsReadContext& context)
{
    m_pass.clear();
    m_next = 0;
    // Taking the difference of the origins first keeps the float coordinates small: with origin
    // 1000 and a pass origin of 990 the shift is 10, so x = 2 is read as 12.
    m_passShift = m_origin - CVector3d(context.origin);
    for (const Point& p : *m_points) {
        const CVector3d absolute = CVector3d(p.x, p.y, p.z) + m_origin;
        bool inside = true;
        for (const CPlane& plane : planes)
            inside = inside && plane.PlaneSide(absolute) != CPlane::SIDE_BACK;
        if (inside)
            m_pass.push_back(p);
    }
}

PointsBufferPtr ListProvider::readPoints(int maxPointCount)
{
    // With 5 points and a limit of 2 the portions hold 2, 2, 1 and then 0. m_next never passes the
    // size, so the unsigned subtraction cannot wrap.
    const int n = int(std::min<size_t>(size_t(maxPointCount), m_pass.size() - m_next));
    auto coords = std::make_shared<std::vector<float>>(size_t(std::max(n, 1)) * 3);
    auto classes = std::make_shared<std::vector<ClassCode>>(size_t(std::max(n, 1)));
    for (int i = 0; i < n; ++i) {
        const Point& p = m_pass[m_next + size_t(i)];
        (*coords)[size_t(i) * 3] = float(p.x + m_passShift.m_X);
        (*coords)[size_t(i) * 3 + 1] = float(p.y + m_passShift.m_Y);
        (*coords)[size_t(i) * 3 + 2] = float(p.z + m_passShift.m_Z);
        (*classes)[size_t(i)] = p.cls;
    }
    m_next += size_t(n);
    // The deleter's captures own the two arrays; without them the raw pointers set below would
    // dangle once this method returns.
    PointsBufferPtr buffer(new PointsBuffer(std::max(n, 1)), [coords, classes](PointsBuffer* b) { delete b; });
    buffer->coords = coords->data();
    buffer->classes = classes->data();
    buffer->pointsCount = n;
    buffer->containsCoords = buffer->containsClasses = true;
    if (m_log) {
        std::lock_guard<std::mutex> lock(m_log->mutex);
        m_log->reads << QStringLiteral("%1 %2").arg(m_name).arg(n);
    }
    return buffer;
}

PointsProviderPtr ListProvider::getCopy() const
{
    // The copy shares the points and the log but has an empty pass, so it delivers nothing until
    // reset.
    auto copy = new ListProvider(*this);
    copy->m_pass.clear();
    copy->m_next = 0;
    return PointsProviderPtr(copy);
}

// --- FakeView ---

FakeView::FakeView(int viewId, int w, int h, double scale) : id(viewId), width(w), height(h), options(viewId, host)
{
    camera.setProjection(CAMERA_PROJECTION_ORTHO);
    camera.zoomToScale(scale, width, height);
}

CVector3d FakeView::getPivot()
{
    hasPivot = true;
    return pivot;
}

void FakeView::translateByVector(int startX, int startY, int endX, int endY, bool doUpdatePivot)
{
    translations << QStringLiteral("%1 %2 %3 %4 %5").arg(startX).arg(startY).arg(endX).arg(endY).arg(doUpdatePivot);
    // The camera moves against the drag so the scene follows the pointer: x from 100 to 110 at 0.1
    // units per pixel moves it by -1 along its x axis.
    camera.moveTo(camera.getOrigin() + camera.getXAxis() * (double(startX - endX) * getPixelSize())
                  + camera.getYAxis() * (double(startY - endY) * getPixelSize()));
    if (doUpdatePivot)
        invalidatePivot();
}

QList<PointsProviderPtr> FakeView::getPointsProviders() const
{
    QList<PointsProviderPtr> copies;
    for (const PointsProviderPtr& p : providers)
        copies << p->getCopy();
    return copies;
}

// --- FakeViewManager ---

void FakeViewManager::updateCoords(FunctionParams& params, const Viewport& viewport)
{
    params.vx = params.x - viewport.getXMin();
    params.vy = params.y - viewport.getYMin();
    params.viewportId = viewport.getId();
    if (!views.contains(viewport.getId()))
        views.insert(viewport.getId(), FakeViewPtr::create(viewport.getId(), viewport.getWidth(), viewport.getHeight()));
    const FakeViewPtr view = views.value(viewport.getId());
    params.view = view;
    const Camera& camera = view->camera;
    view->camera.unproject(params.vx, params.vy, view->width, view->height, view->depth, params.cameraCoords,
                           params.globalCoords);
    params.pixelSize = 2.0 * camera.getFrustumAt(-params.cameraCoords.m_Z) / view->height;
    // Same camera x and y, but z halfway between the near and far distances, so the picked depth
    // has no effect on it: near 1 and far 101 give -51.
    CVector3d stable = params.cameraCoords;
    stable.m_Z = -(camera.getNearDistance() + camera.getFarDistance()) / 2.0;
    params.stableGlobalCoords = camera.getCameraToGlobal() * stable;
}

void FakeViewManager::centerOnPoint(const CVector3d& p, int viewId)
{
    calls << QStringLiteral("center %1 %2 %3 in %4").arg(p.m_X).arg(p.m_Y).arg(p.m_Z).arg(viewId);
}

void FakeViewManager::zoomBoundingBox(const SDoubleBBox& b, int viewId)
{
    calls << QStringLiteral("fit %1 %2 %3 %4 %5 %6 in %7")
                 .arg(b.m_XMin)
                 .arg(b.m_YMin)
                 .arg(b.m_ZMin)
                 .arg(b.m_XMax)
                 .arg(b.m_YMax)
                 .arg(b.m_ZMax)
                 .arg(viewId);
}

void FakeViewManager::setCameraTop(int viewId)
{
    if (stack)
        stack->popIfRotateFunction();
    calls << QStringLiteral("top %1").arg(viewId);
}

// --- FakeProfiler ---

void FakeProfiler::drawLinesWithProfile(RenderingEngine& engine, const VertexBufferPtr& buffer, int lineCount) const
{
    ++profileDraws;
    engine.drawLines(buffer, lineCount);
}

ProfileContainment FakeProfiler::profileContainment() const
{
    const double limit = minX; // a copy: the profile may change after the snapshot
    return [limit](const CVector3d& p) { return p.m_X >= limit; };
}

// --- FakeCameraManager ---

void FakeCameraManager::newCamera()
{
    int n = 1;
    // Takes the lowest free number: with 1 and 3 in use, 2.
    while (definitions.contains(n))
        ++n;
    definitions.insert(n, {});
    current = n;
}

void FakeCameraManager::setCurrentCamera(const CVector3d& position, const CVector3d& target)
{
    // Zero means no current definition; without this test operator[] would insert an entry
    // numbered 0.
    if (current)
        definitions[current] = qMakePair(position, target);
}

void FakeCameraManager::removeCurrentCamera()
{
    definitions.remove(current);
    current = 0;
}

// --- FakeContext ---

FakeContext::FakeContext(int width, int height) : splitter(width, height + Viewport::titleBarHeight)
{
    views.views.insert(1, FakeViewPtr::create(1, width, height));
    stack = std::make_unique<TwoLevelFunctionStack>(*this);
    views.stack = stack.get();
    QObject::connect(stack.get(), &FunctionStack::functionPushed, stack.get(),
                     [this](const QString& name, const QString& status) { stackSignals << "push " + name + "|" + status; });
    QObject::connect(stack.get(), &FunctionStack::functionPopped, stack.get(), [this] { stackSignals << "pop"; });
    QObject::connect(stack.get(), &FunctionStack::functionEnded, stack.get(),
                     [this](const BaseFunction* tool) { endedTools << tool->getName(); });
}

FakeContext::~FakeContext()
{
    views.stack = nullptr;
    // The signal handlers write to stackSignals and endedTools, which are declared after the stack
    // and so destroyed before it; ending the stack here keeps both alive for any signal it still
    // sends.
    stack.reset();
}

void FakeContext::startStack()
{
    // The queued start has to run before the logs are cleared, or its entries would turn up among
    // the test's own. views.calls and the engine's log are left as they are.
    QCoreApplication::processEvents();
    stackSignals.clear();
    endedTools.clear();
    shell.calls.clear();
    views.cursors.clear();
}

Viewport FakeContext::viewport(int id) const
{
    ViewportIteratorPtr it = splitter.getViewportIterator();
    while (it->hasNext()) {
        const Viewport v = it->getNext();
        if (v.getId() == id)
            return v;
    }
    return Viewport::invalidViewport;
}

QStringList FakeContext::toolNames() const
{
    QStringList names;
    for (int i = 0; i < stack->size(); ++i)
        names << stack->functionAt(i)->getName();
    return names;
}
