/*
 * Implements the engine's drawing interface on a Qt widget with an OpenGL 2.1 context.
 * initializeGL makes the back buffers and the point programs; paintGL lets the renderer draw, then
 * paints with QPainter the texts and lines collected during the frame. Non-indexed draws go
 * through draw(), which picks the caller's shader, the clipped-points program or the fixed
 * pipeline. The render target and the stereo eye together decide which framebuffer is bound. What
 * lives in the context is released with that context current, before it goes.
 */
#include "RenderingEngine/GL/OpenGLWidget.h"

#include "GpuInfo/GraphicCardInfo.h"
#include "RenderingEngine/GL/GLTexture.h"
#include "RenderingEngine/GL/GLVertexBuffer.h"
#include "RenderingEngine/GL/GLVertexShader.h"
#include "RenderingEngine/GLVertexDataBuilder.h"
#include "RenderingEngine/ImageOnOneThread.h"
#include "Common/LogCategories.h"
#include "VelkorGeometry/CMatrix3d.h"

#include <QCoreApplication>
#include <QFile>
#include <QDebug>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QMouseEvent>
#include <QOpenGLFunctions>
#include <QOpenGLFunctions_2_1>
#include <QOpenGLShaderProgram>
#include <QOpenGLVersionFunctionsFactory>
#include <QPainter>

#include <algorithm>
#include <array>
#include <type_traits>

namespace {
constexpr auto kShaderPath = ":/shaders/pointCloudVertexShader.glsl";
constexpr auto kClippedPointsShaderPath = ":/shaders/clippedPointsVertexShader.glsl";

// The program with room for `planes` planes (its source's MAX_PLANES).
std::unique_ptr<QOpenGLShaderProgram> makeClippedPointsProgram(int planes, QString& log)
{
    QFile file(QString::fromLatin1(kClippedPointsShaderPath));
    if (!file.open(QIODevice::ReadOnly)) {
        log = QStringLiteral("%1 cannot be read").arg(file.fileName());
        return nullptr;
    }
    QByteArray source = file.readAll();
    // The definition goes after the #version line, which must come first.
    const int versionEnd = source.indexOf('\n', source.indexOf("#version")) + 1;
    // The capacity is compiled into the program, so each size tried needs a source and a program
    // of its own.
    source.insert(versionEnd, QByteArray("#define MAX_PLANES ") + QByteArray::number(planes) + '\n');
    auto program = std::make_unique<QOpenGLShaderProgram>();
    if (!program->addShaderFromSourceCode(QOpenGLShader::Vertex, source) || !program->link()) {
        log = program->log();
        return nullptr;
    }
    return program;
}
} // namespace

bool OpenGLWidget::platformShowsOpenGLWidgets()
{
    // Qt composes an OpenGL widget into its window with OpenGL. Qt's own platforms below never
    // do: they draw their windows in memory ("offscreen", which even makes OpenGL contexts
    // where an X display is at hand; "minimal"), send them as pictures ("vnc"), or have no
    // OpenGL ("linuxfb"; "vkkhrdisplay" has only Vulkan). Qt's public interface tells a
    // platform's way of composing by its name alone; any other platform is taken, and the
    // OpenGL context it makes is judged afterwards (GraphicCardInfo::IsMinimumRequired).
    static const QStringList neverShown = {QStringLiteral("offscreen"), QStringLiteral("minimal"),
                                           QStringLiteral("vnc"), QStringLiteral("linuxfb"),
                                           QStringLiteral("vkkhrdisplay")};
    return !neverShown.contains(QGuiApplication::platformName(), Qt::CaseInsensitive);
}

// The drawing code relies on the matrix stack, client arrays and fixed clip planes, which a core
// profile does not have. The format is a request: the context that Qt makes may differ from it.
QSurfaceFormat OpenGLWidget::engineFormat(bool stereo)
{
    QSurfaceFormat format;
    format.setVersion(2, 1);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setDepthBufferSize(24);
    format.setAlphaBufferSize(8);
    format.setStereo(stereo);
    return format;
}

OpenGLWidget::OpenGLWidget(const QSurfaceFormat& format, bool enableAnaglyph, QWidget* parent)
    : QOpenGLWidget(parent)
{
    // Qt reads the format when it creates the context, so it has to be set before the widget is
    // first shown.
    setFormat(format);
    setAutoFillBackground(false);
    // Without tracking, move events would arrive only while a button is held, and the renderer
    // would miss plain hovering.
    setMouseTracking(true);
    // Anaglyph wins over a stereo format. Only the mono setter is made here; the other two need
    // the function tables and framebuffers, so initializeGL makes them.
    if (enableAnaglyph)
        stereoMode = RED_CYAN_ANAGLYPH;
    else if (format.stereo())
        stereoMode = QUAD_BUFFER;
    else
        stereoTargetSetter = std::make_unique<StereoTargetSetter>();
}

OpenGLWidget::~OpenGLWidget()
{
    // The base class deletes the context after this part of the widget is gone.
    if (QOpenGLContext* made = context())
        disconnect(made, nullptr, this, nullptr);
    // Runs while the members still exist. The signal was disconnected above, so destroying the
    // context later cannot call the slot on a widget already half destroyed.
    releaseContextObjects();
}

void OpenGLWidget::releaseContextObjects()
{
    if (!gl)
        return; // nothing was made in a context
    // Textures, framebuffers and programs belong to this context, so it has to be current while
    // they are deleted.
    makeCurrent();
    releaseGL();
    doneCurrent();
    // A null gl makes a second call return at once, and paintGL, shownFrame and readPixels do
    // nothing until initializeGL has run again.
    gl = nullptr;
    f = nullptr;
}

// Works on missing or half-built buffers too: names still 0 are skipped, and all of them are
// zeroed afterwards, so repeated calls are harmless. The context must be current.
void OpenGLWidget::releaseBackBuffers()
{
    leftBackBufferTexture.reset();
    rightBackBufferTexture.reset();
    for (unsigned int* fb : {&fbos.left, &fbos.right})
        if (*fb)
            f->glDeleteFramebuffers(1, fb);
    for (unsigned int* rb : {&leftDepthBuffer, &rightDepthBuffer})
        if (*rb)
            f->glDeleteRenderbuffers(1, rb);
    fbos = StereoFramebuffers{};
    leftDepthBuffer = rightDepthBuffer = 0;
}

void OpenGLWidget::releaseGL()
{
    pointCloudVertexShader.reset();
    m_clippedPointsProgram.reset();
    releaseBackBuffers();
    // Keeps resizeGL from rebuilding back buffers until initializeGL has made them anew.
    m_ready = false;
}

namespace {

quint64 g_backBufferMemory = 0; // GUI thread; 0: no bound

// What each of a view's back buffers may take: a stereo view holds one for each eye.
quint64 backBufferMemoryEach(bool stereo)
{
    // With a bound of 400 MB a stereo view gets 200 MB for each eye. A bound of 0 stays 0 and
    // keeps meaning no bound.
    return stereo ? g_backBufferMemory / 2 : g_backBufferMemory;
}

} // namespace

// The value is shared by all views and read when buffers are made or a resize is judged; existing
// buffers are not shrunk by it.
void OpenGLWidget::setBackBufferMemory(quint64 bytes)
{
    g_backBufferMemory = bytes;
}

int OpenGLWidget::chooseBackBufferSize(int maxTextureSize, int maxRenderbufferSize, int frameEdge, quint64 memoryBytes)
{
    constexpr quint64 kBytesPerPixel = 8; // RGBA8 colour and a 24-bit depth kept in 32 bits
    // The memory bound halves the edge. An edge of 4096 needs 4096 * 4096 * 8 bytes, or 128 MiB;
    // under a bound of 100 MiB it becomes 2048, which needs 32 MiB. Halving ends once the edge is
    // 256 or less, even if the bound is still exceeded.
    int edge = BACK_BUFFER_SIZE;
    while (memoryBytes > 0 && edge > 256 && quint64(edge) * quint64(edge) * kBytesPerPixel > memoryBytes)
        edge /= 2;
    // The frame outranks the memory bound, and the card's limits outrank the frame. An edge of
    // 2048 with a frame of 2560 gives 2560, but a texture limit of 2048 brings it back to 2048. A
    // limit of 0 is ignored.
    int size = std::max(edge, frameEdge);
    for (int limit : {maxTextureSize, maxRenderbufferSize})
        if (limit > 0)
            size = std::min(size, limit);
    return size;
}

// Makes the colour texture, depth renderbuffer and framebuffer of one eye at m_backBufferSize. The
// names go into the caller's variables even when the result is incomplete, so releaseBackBuffers
// can delete a failed attempt. The new framebuffer stays bound, and the caller has to bind the
// screen's again.
bool OpenGLWidget::prepareBackBuffer(unsigned int& framebuffer, TexturePtr& texture, unsigned int& depth)
{
    GLuint tex = 0;
    gl->glGenTextures(1, &tex);
    gl->glBindTexture(GL_TEXTURE_2D, tex);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // The default minifying filter expects mipmaps. This texture has none, so sampling it would
    // fail without this line.
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, m_backBufferSize, m_backBufferSize, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     nullptr);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    texture = TexturePtr(new GLTexture(gl, tex, m_backBufferSize, m_backBufferSize, true));
    f->glGenRenderbuffers(1, &depth);
    f->glBindRenderbuffer(GL_RENDERBUFFER, depth);
    f->glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, m_backBufferSize, m_backBufferSize);
    f->glGenFramebuffers(1, &framebuffer);
    f->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    f->glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, tex, 0);
    f->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    return f->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// Qt calls this with the context current, once for every context the widget gets, so it rebuilds
// everything that releaseGL drops. The order matters: functions first, then the card's limits, the
// back buffers sized from them, and last the stereo setters that take those framebuffers.
void OpenGLWidget::initializeGL()
{
    qCDebug(lcRender) << "initializeGL";
    f = context()->functions();
    gl = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_2_1>(context());
    if (!gl || !gl->initializeOpenGLFunctions()) {
        qCDebug(lcRender) << "Error:" << "the OpenGL 2.1 functions cannot be resolved in this context";
        // With gl null the painting and reading methods return early, and m_ready stays false.
        gl = nullptr;
        return;
    }
    qCDebug(lcRender) << "Status: Using Qt's OpenGL function resolution," << reinterpret_cast<const char*>(gl->glGetString(GL_VERSION));
    // Qt can replace the context while the widget lives, for instance when it moves to another
    // window. The slot then frees the objects while the old context still exists.
    connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, &OpenGLWidget::releaseContextObjects,
            Qt::UniqueConnection);
    g_gpuInfo.CheckParams();
    // quit() only asks the event loop to end, so the rest of this method still runs.
    if (!g_gpuInfo.IsInitialized(true))
        QCoreApplication::quit();

    GLint maxTexture = 0, maxRenderbuffer = 0, maxPlanes = 0;
    gl->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTexture);
    gl->glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxRenderbuffer);
    gl->glGetIntegerv(GL_MAX_CLIP_PLANES, &maxPlanes);
    // Six is the least number of clip planes that OpenGL guarantees, used when the query reports
    // nothing.
    m_maxClipPlanes = maxPlanes > 0 ? maxPlanes : 6;
    m_maxTextureSize = maxTexture;
    m_maxRenderbufferSize = maxRenderbuffer;
    const bool complete = createBackBuffers();
    if (stereoMode == RED_CYAN_ANAGLYPH)
        stereoTargetSetter = std::make_unique<RedCyanAnaglyphStereoTargetSetter>(gl, f, renderTarget, fbos);
    else if (stereoMode == QUAD_BUFFER)
        stereoTargetSetter = std::make_unique<QuadBufferStereoTargetSetter>(gl, f, renderTarget, fbos);

    // The threshold is set once here; enableAlphaTest and disableAlphaTest merely switch the test.
    // Fragments with an alpha of 0.5 or less fail it.
    gl->glAlphaFunc(GL_GREATER, 0.5f);
    pointCloudVertexShader = QSharedPointer<GLVertexShader>::create(QString::fromLatin1(kShaderPath));
    GLint uniformComponents = 0;
    gl->glGetIntegerv(GL_MAX_VERTEX_UNIFORM_COMPONENTS, &uniformComponents);
    // A driver may count its uniforms otherwise than it says: a program that does not link
    // at the size chosen is tried at half of it, down to what every card holds.
    QString log;
    for (int planes = choosePointClipPlanes(uniformComponents); planes >= kLeastPointClipPlanes && !m_clippedPointsProgram;
         planes /= 2) {
        m_clippedPointsProgram = makeClippedPointsProgram(planes, log);
        // This must equal the size compiled into the program, because pointClipPlanes fills the
        // uniform array up to it.
        m_pointPlaneCapacity = planes;
    }
    // Drawing goes on without the program: draw() then leaves points to the fixed planes, like
    // lines and triangles.
    if (!m_clippedPointsProgram)
        qWarning() << "OpenGLWidget - the clipped-points program cannot be built:" << log;
    // Reflects the back buffers alone; a shader or point program that failed does not clear it.
    m_ready = complete;
}

// Makes the back buffers of the eyes in use at the largest size that the limits, the memory bound
// and the driver accept. It needs the context current, discards the former contents and ends with
// the screen framebuffer bound. False means that not even the smallest size tried was completed.
bool OpenGLWidget::createBackBuffers()
{
    const QSize frame = deviceSize();
    const quint64 memory = backBufferMemoryEach(stereoMode != NONE);
    m_backBufferSize =
        chooseBackBufferSize(m_maxTextureSize, m_maxRenderbufferSize, std::max(frame.width(), frame.height()), memory);
    // Passing 0 for the limits gives the size wanted without the card's restrictions. The warning
    // thus appears when the card, not the memory bound, made the buffers smaller: 4096 wanted and
    // 2048 offered, for example.
    if (m_backBufferSize < std::max({chooseBackBufferSize(0, 0, 0, memory), frame.width(), frame.height()}))
        qWarning() << "OpenGLWidget::createBackBuffers - the card offers textures of" << m_maxTextureSize
                   << "and renderbuffers of" << m_maxRenderbufferSize << "pixels: back buffers of"
                   << m_backBufferSize << "for a frame of" << frame.width() << "x" << frame.height();
    qCDebug(lcRender) << "BACK_BUFFER_SIZE = " << m_backBufferSize << "clip planes:" << m_maxClipPlanes;

    // A buffer the driver cannot complete at this size gets another try at half the edge.
    bool complete = false;
    while (!complete && m_backBufferSize >= 256) {
        // Releasing first means that old and new buffers need not fit in memory together, and it
        // clears away what a failed attempt left.
        releaseBackBuffers();
        complete = prepareBackBuffer(fbos.left, leftBackBufferTexture, leftDepthBuffer);
        // In stereo both eyes must succeed at the same size; if the right one fails, the left one
        // is made again at half the edge.
        if (complete && stereoMode != NONE)
            complete = prepareBackBuffer(fbos.right, rightBackBufferTexture, rightDepthBuffer);
        if (!complete) {
            qCDebug(lcRender) << "FBO problem at" << m_backBufferSize;
            m_backBufferSize /= 2;
        }
    }
    if (complete)
        qCDebug(lcRender) << "FBO complete!";
    // The edge the driver completed is its limit from now on: later resizes do not retry.
    if (complete && m_backBufferSize < chooseBackBufferSize(m_maxTextureSize, m_maxRenderbufferSize, 0, memory))
        m_maxRenderbufferSize = m_backBufferSize;
    // A second name for the left framebuffer, not a third object, so releaseBackBuffers deletes
    // only left and right.
    fbos.both = fbos.left;
    f->glBindFramebuffer(GL_FRAMEBUFFER, screenFramebuffer());
    return complete;
}

QSize OpenGLWidget::deviceSize() const
{
    // The ratio may be fractional, so the result is rounded: a width of 801 at a ratio of 1.25 is
    // 1001.25 and becomes 1001.
    const qreal ratio = devicePixelRatioF();
    return QSize(qRound(width() * ratio), qRound(height() * ratio));
}

bool OpenGLWidget::isShaderValid() const
{
    return pointCloudVertexShader && pointCloudVertexShader->isValid();
}

unsigned int OpenGLWidget::screenFramebuffer() const
{
    // The widget draws into Qt's own framebuffer, which is then composed on screen.
    return defaultFramebufferObject();
}

void OpenGLWidget::resizeGL(int, int)
{
    // Qt hands the size in device-independent pixels; OpenGL and the renderer count device
    // pixels. A frame longer than the back buffer gets larger buffers where the card allows.
    const QSize frame = deviceSize();
    // Buffers only grow here. A shorter frame keeps the larger ones, which avoids reallocation
    // while the window is dragged. After a failed creation m_ready is false and resizes do not try
    // again.
    const quint64 memory = backBufferMemoryEach(stereoMode != NONE);
    if (m_ready && chooseBackBufferSize(m_maxTextureSize, m_maxRenderbufferSize,
                                       std::max(frame.width(), frame.height()), memory) > m_backBufferSize)
        m_ready = createBackBuffers();
    if (m_renderer)
        m_renderer->resize(frame.width(), frame.height());
}

// Puts back the state QPainter needs after the renderer's OpenGL calls. A program, client array,
// colour mask or clip plane left on would spoil the texts painted next. It runs after the last
// engine draw and before the painter is constructed.
void OpenGLWidget::resetStateForPainter()
{
    gl->glUseProgram(0);
    f->glBindBuffer(GL_ARRAY_BUFFER, 0);
    gl->glDisableClientState(GL_VERTEX_ARRAY);
    gl->glDisableClientState(GL_COLOR_ARRAY);
    gl->glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    gl->glDisableClientState(GL_NORMAL_ARRAY);
    gl->glDisableVertexAttribArray(CLASS_INT_ATTRIB_INDEX);
    gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    resetClippingPlanes();
    f->glBindFramebuffer(GL_FRAMEBUFFER, screenFramebuffer());
}

void OpenGLWidget::paintGL()
{
    // A repaint arriving during a high-resolution rendering is skipped; it would empty the lists
    // of texts and lines and start a second frame inside the first.
    if (!gl || (m_renderer && m_renderer->isHiResRenderingInProgress()))
        return;
    gl->glMatrixMode(GL_MODELVIEW);
    gl->glPushMatrix();
    // Emptied before the renderer runs, because print() fills the list during the frame and
    // renderTexts reads it afterwards.
    textsToPrint.clear();
    linesToDraw.clear();
    if (m_renderer)
        m_renderer->renderFrame();
    resetStateForPainter();
    // The renderer may have left another matrix mode, and the pop has to act on the stack that was
    // pushed above.
    gl->glMatrixMode(GL_MODELVIEW);
    gl->glPopMatrix();
    QPainter painter(this);
    // The renderer places texts and title bars in device pixels.
    const qreal ratio = devicePixelRatioF();
    // Cancels the painter's own scaling: at a ratio of 1.5, coordinate 300 is scaled to 200 and
    // lands on device pixel 300.
    if (ratio != 1.0)
        painter.scale(1.0 / ratio, 1.0 / ratio);
    renderTexts(painter);
    if (m_renderer)
        m_renderer->renderGuiLayer(painter);
    painter.end();
}

// Texts and lines carry OpenGL coordinates, with y growing upwards, while QPainter counts
// downwards from the top. Each y is therefore subtracted from the height H.
void OpenGLWidget::renderTexts(QPainter& painter)
{
    const QSize frame = deviceSize();
    const int H = m_renderer ? m_renderer->getHeight() : frame.height();
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(Qt::white);
    const QFont keptFont = painter.font();
    const QBrush keptBackground = painter.background();
    const Qt::BGMode keptMode = painter.backgroundMode();
    for (const TextToPrint& t : std::as_const(textsToPrint)) {
        painter.setFont(t.font);
        // The viewport's top edge is its lower edge plus its height: with H = 600, y = 100 and a
        // height of 200, the clip rectangle starts at 600 - 100 - 200 = 300.
        painter.setClipRect(t.viewport.x(), H - t.viewport.y() - t.viewport.height(), t.viewport.width(),
                            t.viewport.height());
        painter.save();
        if (t.rotation != 0.0) {
            const QPoint anchor(qRound(double(t.viewport.x() + t.x)), qRound(double(H - t.y - t.viewport.y())));
            // Moving the origin to the anchor and back makes the text turn about its own position
            // instead of the painter's corner.
            painter.translate(anchor);
            painter.rotate(t.rotation);
            painter.translate(-anchor);
        }
        const QRect bounds = QFontMetrics(t.font).boundingRect(t.text);
        const double w = bounds.width();
        const double h = bounds.height();
        const QPoint p = t.alignedPosition(w, h);
        if (t.isOutsideViewport(p, w, h)) {
            // Needed on this path as well, or the rotation would carry over to the following
            // texts.
            painter.restore();
            continue;
        }
        painter.setPen(t.color);
        if (t.textMaskState)
            painter.setBackgroundMode(Qt::OpaqueMode);
        painter.setBackground(t.background);
        painter.drawText(QRect(p.x() + t.viewport.x(), H - p.y() - t.viewport.y(), int(w), int(h)), 0, t.text);
        painter.restore();
    }
    // The same painter goes on to renderGuiLayer, so the font and background it had before the
    // texts are put back.
    painter.setFont(keptFont);
    painter.setBackground(keptBackground);
    painter.setBackgroundMode(keptMode);
    for (const AltitudeTextLine& l : std::as_const(linesToDraw)) {
        painter.setPen(l.lineColor);
        // The third argument is an end coordinate, so dx is used as the x where the line ends, not
        // as its length.
        painter.drawLine(l.x, H - l.y, l.dx, H - l.y);
    }
    // Replaces the clip rectangle of the last text with the whole frame for the GUI layer.
    painter.setClipRect(0, 0, frame.width(), frame.height());
}

void OpenGLWidget::clearColorBuffer(const QColor& c)
{
    // Alpha is cleared to 0 whatever alpha the colour has; shownFrame makes its pixels opaque
    // again for that reason.
    gl->glClearColor(c.red() / 255.0f, c.green() / 255.0f, c.blue() / 255.0f, 0.0f);
    gl->glClear(GL_COLOR_BUFFER_BIT);
}

void OpenGLWidget::clearDepthBuffer() { gl->glClear(GL_DEPTH_BUFFER_BIT); }
void OpenGLWidget::enableScissorTest() { gl->glEnable(GL_SCISSOR_TEST); }
void OpenGLWidget::disableScissorTest() { gl->glDisable(GL_SCISSOR_TEST); }
void OpenGLWidget::enableDepthTest()
{
    // Equal depths pass, so something drawn later at the same depth shows over what was there.
    gl->glDepthFunc(GL_LEQUAL);
    gl->glEnable(GL_DEPTH_TEST);
}
void OpenGLWidget::disableDepthTest() { gl->glDisable(GL_DEPTH_TEST); }
void OpenGLWidget::enableAlphaTest() { gl->glEnable(GL_ALPHA_TEST); }
void OpenGLWidget::disableAlphaTest() { gl->glDisable(GL_ALPHA_TEST); }
void OpenGLWidget::enableTransparency()
{
    gl->glEnable(GL_BLEND);
    gl->glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}
void OpenGLWidget::disableTransparency() { gl->glDisable(GL_BLEND); }

void OpenGLWidget::setViewport(int x, int y, int w, int h)
{
    gl->glViewport(x, y, w, h);
    // Remembered because print() stamps the current viewport on each text.
    viewport = QRect(x, y, w, h);
}

void OpenGLWidget::setScissor(int x, int y, int w, int h) { gl->glScissor(x, y, w, h); }

void OpenGLWidget::setClippingPlanes(const QList<CPlane>& planes)
{
    // Without this, going from five planes to two would leave three of the old ones cutting.
    resetClippingPlanes();
    // Points take every plane through their own program; lines and triangles the card's
    // fixed planes, as many as it offers.
    m_clipPlanes = planes;
    // OpenGL transforms a fixed plane by the modelview matrix current at glClipPlane. Keeping that
    // matrix lets pointClipPlanes give points the same cut, even if the matrix changes before they
    // are drawn.
    gl->glGetDoublev(GL_MODELVIEW_MATRIX, m_clipFrame);
    const int n = std::min(int(planes.size()), m_maxClipPlanes);
    for (int i = 0; i < n; ++i) {
        const CVector3d& nrm = planes[i].GetNormal();
        const GLdouble eq[4] = {nrm.m_X, nrm.m_Y, nrm.m_Z, planes[i].GetShift()};
        gl->glEnable(GL_CLIP_PLANE0 + i);
        gl->glClipPlane(GL_CLIP_PLANE0 + i, eq);
    }
    // Counts the fixed planes switched on, which may be fewer than m_clipPlanes holds. draw()
    // compares the two to find planes that are not applied.
    clippingPlanesCount = n;
}

void OpenGLWidget::resetClippingPlanes()
{
    for (int i = 0; i < clippingPlanesCount; ++i)
        gl->glDisable(GL_CLIP_PLANE0 + i);
    clippingPlanesCount = 0;
    m_clipPlanes.clear();
}

int OpenGLWidget::choosePointClipPlanes(int maxVertexUniformComponents)
{
    // The matrices, lights and material the program reads beside its planes take at most
    // this many of the card's vectors.
    constexpr int kOtherUniformVectors = 64;
    // Four components make a vector and a plane takes one: 1024 components are 256 vectors,
    // leaving 192 planes before the clamp. A reported 0 gives -64 and thus the least capacity.
    return std::clamp(maxVertexUniformComponents / 4 - kOtherUniformVectors, kLeastPointClipPlanes,
                      kMostPointClipPlanes);
}

QVector<float> OpenGLWidget::pointClipPlanes(const QList<CPlane>& planes, const double callFrame[16],
                                             const double drawFrame[16], int capacity, int& dropped)
{
    // A plane p given under the matrix C keeps the eye points e with p.C^-1.e >= 0; the points
    // drawn under D have e = D.q, so the plane in their frame is p.(C^-1.D).
    const bool sameFrame = std::equal(callFrame, callFrame + 16, drawFrame);
    // Stays unused when both frames are exactly equal; the planes then go through without
    // inversion or rounding.
    CMatrix3d toDraw;
    if (!sameFrame) {
        CMatrix3d call, draw;
        std::copy(callFrame, callFrame + 16, call.m_Matrix);
        std::copy(drawFrame, drawFrame + 16, draw.m_Matrix);
        toDraw = call.GetInverted() * draw;
    }
    QVector<std::array<double, 4>> kept;
    dropped = 0;
    for (const CPlane& plane : planes) {
        const CVector3d& n = plane.GetNormal();
        std::array<double, 4> p{n.m_X, n.m_Y, n.m_Z, plane.GetShift()};
        if (!sameFrame) {
            // Multiplies the plane as a row by a column-major matrix. If toDraw shifts x by 10, so
            // that element 12 is 10, the plane (1, 0, 0, -3) becomes (1, 0, 0, 7): x >= 3 in the
            // old frame is x >= -7 in the new one.
            std::array<double, 4> q{};
            for (int col = 0; col < 4; ++col)
                for (int row = 0; row < 4; ++row)
                    q[size_t(col)] += p[size_t(row)] * toDraw.m_Matrix[col * 4 + row];
            p = q;
        }
        // A section's planes reach a view twice: they clip once.
        if (kept.contains(p))
            continue;
        // Checked after the duplicates, so a repeat of a plane already kept is never counted as
        // dropped, even at full capacity.
        if (kept.size() >= capacity) {
            ++dropped;
            continue;
        }
        kept << p;
    }
    // The arithmetic and the duplicate test work on doubles; values are narrowed to float only
    // here.
    QVector<float> uniforms;
    uniforms.reserve(kept.size() * 4);
    for (const auto& p : std::as_const(kept))
        for (double v : p)
            uniforms << float(v);
    return uniforms;
}

// Draws points through the program that tests every plane itself. draw() has already checked that
// the program exists, that the buffer is valid and that count lies within its capacity.
void OpenGLWidget::drawClippedPoints(GLVertexBuffer& buffer, int count)
{
    double drawFrame[16];
    // The matrix of this draw, which enterLocalCoordinateSystem may have changed since the planes
    // were set.
    gl->glGetDoublev(GL_MODELVIEW_MATRIX, drawFrame);
    int dropped = 0;
    const QVector<float> planes = pointClipPlanes(m_clipPlanes, m_clipFrame, drawFrame, m_pointPlaneCapacity, dropped);
    // Reported only when the number changes, so a steady scene does not repeat the message for
    // each draw.
    if (dropped > 0 && dropped != m_reportedDroppedPointPlanes) {
        m_reportedDroppedPointPlanes = dropped;
        qWarning() << "OpenGLWidget::drawPoints - points clip with at most" << m_pointPlaneCapacity << "planes;"
                   << dropped << "more are not applied";
        // Told after the frame: the renderer's message changes widgets, not while we paint.
        const int applied = m_pointPlaneCapacity;
        // The numbers are copied into the call, and the renderer is checked when it runs. Because
        // this widget is the call's context object, Qt discards the call if the widget is
        // destroyed first.
        QMetaObject::invokeMethod(
            this,
            [this, applied, dropped] {
                if (m_renderer)
                    m_renderer->clipPlanesNotApplied(applied, dropped);
            },
            Qt::QueuedConnection);
    }
    // The program clips by itself: the fixed planes rest meanwhile.
    for (int i = 0; i < clippingPlanesCount; ++i)
        gl->glDisable(GL_CLIP_PLANE0 + i);
    buffer.bind();
    QOpenGLShaderProgram& program = *m_clippedPointsProgram;
    program.bind();
    // Four floats make a plane, so 12 floats are 3 planes.
    const int planeCount = int(planes.size() / 4);
    if (planeCount > 0)
        program.setUniformValueArray("planes", planes.constData(), planeCount, 4);
    program.setUniformValue("planeCount", planeCount);
    // A vertex program replaces the fixed lighting and cannot see which switches are on, so their
    // states are handed over as uniforms.
    program.setUniformValue("lighting", bool(gl->glIsEnabled(GL_LIGHTING)));
    program.setUniformValue("light0", bool(gl->glIsEnabled(GL_LIGHT0)));
    program.setUniformValue("colorMaterial", bool(gl->glIsEnabled(GL_COLOR_MATERIAL)));
    buffer.drawArrays([&] { gl->glDrawArrays(GL_POINTS, 0, count); });
    gl->glUseProgram(0);
    // Disabling a plane does not erase its equation, so enabling is enough to restore the cut for
    // lines and triangles.
    for (int i = 0; i < clippingPlanesCount; ++i)
        gl->glEnable(GL_CLIP_PLANE0 + i);
}

void OpenGLWidget::setPointSize(float size) { gl->glPointSize(size); }
void OpenGLWidget::setLineWidth(float width) { gl->glLineWidth(width); }
void OpenGLWidget::setPolygonMode(PolygonMode mode)
{
    gl->glPolygonMode(GL_FRONT_AND_BACK, mode == PM_LINE ? GL_LINE : GL_FILL);
}
void OpenGLWidget::enableLineStripple() { gl->glEnable(GL_LINE_STIPPLE); }
void OpenGLWidget::disableLineStripple() { gl->glDisable(GL_LINE_STIPPLE); }
void OpenGLWidget::typeLineStripple(int factor, unsigned short pattern) { gl->glLineStipple(factor, pattern); }
void OpenGLWidget::enableLighting()
{
    gl->glEnable(GL_LIGHTING);
    gl->glEnable(GL_LIGHT0);
}
void OpenGLWidget::disableLighting()
{
    // The two light setters switch colour material on, so it goes off together with the lighting.
    // Light 0 may stay on, as it has no effect without GL_LIGHTING.
    gl->glDisable(GL_COLOR_MATERIAL);
    gl->glDisable(GL_LIGHTING);
}
void OpenGLWidget::setAmbientLight(float b)
{
    // Brightness comes in percent: 30 gives 0.3 in each channel. Colour material lets the vertex
    // colours act as the lit surface's colour.
    const GLfloat ambient[4] = {b / 100, b / 100, b / 100, 1};
    gl->glLightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    gl->glEnable(GL_COLOR_MATERIAL);
}
void OpenGLWidget::setDirectionalLight(float b, const CVector3d& d)
{
    const GLfloat diffuse[4] = {b / 100, b / 100, b / 100, 1};
    // The fourth component 0 makes this a direction, not a place. OpenGL transforms it by the
    // current modelview matrix, and setTransformation sets the same light again, so a direction
    // given before that call is replaced.
    const GLfloat position[4] = {float(d.m_X), float(d.m_Y), float(d.m_Z), 0};
    gl->glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    gl->glLightfv(GL_LIGHT0, GL_POSITION, position);
    gl->glEnable(GL_COLOR_MATERIAL);
}
void OpenGLWidget::setDepthRange(double n, double fr) { gl->glDepthRange(n, fr); }

// Replaces the projection and leaves the modelview stack selected, as the other matrix methods do.
void OpenGLWidget::setOrthoProjection(float l, float r, float b, float t, float n, float fr)
{
    gl->glMatrixMode(GL_PROJECTION);
    gl->glLoadIdentity();
    gl->glOrtho(l, r, b, t, n, fr);
    gl->glMatrixMode(GL_MODELVIEW);
}

void OpenGLWidget::setFrustumProjection(float l, float r, float b, float t, float n, float fr)
{
    gl->glMatrixMode(GL_PROJECTION);
    gl->glLoadIdentity();
    // OpenGL accepts only positive near and far distances here, unlike in the orthographic case.
    gl->glFrustum(l, r, b, t, n, fr);
    gl->glMatrixMode(GL_MODELVIEW);
}

void OpenGLWidget::setIdentityTransformation()
{
    gl->glMatrixMode(GL_MODELVIEW);
    gl->glLoadIdentity();
}

void OpenGLWidget::setTransformation(const double m[])
{
    const GLfloat light[4] = {0, 0, 1, 0};
    gl->glLightfv(GL_LIGHT0, GL_POSITION, light);
    gl->glMatrixMode(GL_MODELVIEW);
    gl->glLoadIdentity();
    gl->glMultMatrixd(m);
    // A light's position is transformed by the modelview matrix at the time of the call. This
    // second setting, made after m is loaded, is the one that stays, so the light comes along the
    // z axis of m's own space.
    gl->glLightfv(GL_LIGHT0, GL_POSITION, light);
}

// Nests a matrix inside the current one and needs one matching exitLocalCoordinateSystem. A
// missing exit would make the pop in paintGL restore the wrong matrix.
void OpenGLWidget::enterLocalCoordinateSystem(const double m[])
{
    gl->glMatrixMode(GL_MODELVIEW);
    gl->glPushMatrix();
    gl->glMultMatrixd(m);
}

void OpenGLWidget::exitLocalCoordinateSystem()
{
    gl->glMatrixMode(GL_MODELVIEW);
    gl->glPopMatrix();
}

VertexDataBuilderPtr OpenGLWidget::getVertexDataBuilder(int capacity)
{
    return VertexDataBuilderPtr(new GLVertexDataBuilder(capacity));
}

VertexBufferPtr OpenGLWidget::createVertexBuffer(int capacity, bool isTextured, bool hasClassInts, bool hasNormals)
{
    return VertexBufferPtr(new GLVertexBuffer(gl, capacity, isTextured, hasClassInts, hasNormals));
}

VertexBufferPtr OpenGLWidget::createVertexBuffer(const VertexDataBuilderPtr& builder)
{
    // The builder is dereferenced without a check, so it must not be null.
    return VertexBufferPtr(new GLVertexBuffer(gl, *builder));
}

CircularVertexBufferWriterPtr OpenGLWidget::getCircularVertexBufferWriter(const VertexBufferPtr& buffer)
{
    // The cast shares ownership, so the writer keeps its buffer alive after the caller lets go of
    // it.
    return CircularVertexBufferWriterPtr(new GLVertexBufferWriter(buffer.dynamicCast<GLVertexBuffer>(), true));
}

VertexBufferWriterPtr OpenGLWidget::getVertexBufferWriter(const VertexBufferPtr& buffer)
{
    return VertexBufferWriterPtr(new GLVertexBufferWriter(buffer.dynamicCast<GLVertexBuffer>(), false));
}

// The common path of the non-indexed draws. A null shader pointer means the caller named no
// shader; points under clip planes then use the clipped-points program, and everything else uses
// the fixed pipeline with its limited planes.
void OpenGLWidget::draw(const VertexBufferPtr& buffer, unsigned int mode, int vertexCount, const VertexShaderPtr* shader)
{
    auto* b = dynamic_cast<GLVertexBuffer*>(buffer.data());
    if (!b || !b->isValid())
        return;
    // Never past what the buffer holds.
    const int n = std::clamp(vertexCount, 0, b->getCapacity());
    if (!shader && mode == GL_POINTS && !m_clipPlanes.isEmpty() && m_clippedPointsProgram) {
        drawClippedPoints(*b, n);
        return;
    }
    // Told once for each widget. With 10 planes on a card offering 6, the message says that 4 of
    // 10 are not applied.
    if (!shader && m_clipPlanes.size() > clippingPlanesCount && !m_warnedPlanes) {
        qWarning() << "OpenGLWidget - the card offers" << m_maxClipPlanes << "clip planes for lines and triangles;"
                   << m_clipPlanes.size() - clippingPlanesCount << "of" << m_clipPlanes.size() << "are not applied";
        m_warnedPlanes = true;
    }
    if (shader)
        b->bind(*shader);
    else
        b->bind();
    b->drawArrays([&] { gl->glDrawArrays(mode, 0, n); });
}

void OpenGLWidget::drawPoints(const VertexBufferPtr& b, int n, const VertexShaderPtr& s) { draw(b, GL_POINTS, n, &s); }
void OpenGLWidget::drawPoints(const VertexBufferPtr& b, int n) { draw(b, GL_POINTS, n, nullptr); }
// Here n counts lines, not vertices: 5 lines ask for 10 vertices. The triangle versions multiply
// by 3 in the same way.
void OpenGLWidget::drawLines(const VertexBufferPtr& b, int n, const VertexShaderPtr& s) { draw(b, GL_LINES, 2 * n, &s); }
void OpenGLWidget::drawLines(const VertexBufferPtr& b, int n) { draw(b, GL_LINES, 2 * n, nullptr); }
void OpenGLWidget::drawTriangles(const VertexBufferPtr& b, int n, const VertexShaderPtr& s)
{
    draw(b, GL_TRIANGLES, 3 * n, &s);
}
void OpenGLWidget::drawTriangles(const VertexBufferPtr& b, int n) { draw(b, GL_TRIANGLES, 3 * n, nullptr); }

void OpenGLWidget::drawTriangles(const VertexBufferPtr& buffer, int triangleCount, unsigned int* indices)
{
    auto* b = dynamic_cast<GLVertexBuffer*>(buffer.data());
    if (!b || !b->isValid() || !indices)
        return;
    // Indices naming vertices the buffer does not hold would read beyond it: such triangles
    // are not drawn.
    std::vector<unsigned int> kept;
    // A negative count reserves nothing, and the loop below then does not run.
    kept.reserve(size_t(std::max(triangleCount, 0)) * 3);
    const unsigned int cap = unsigned(b->getCapacity());
    for (int t = 0; t < triangleCount; ++t) {
        const unsigned int* tri = indices + size_t(t) * 3;
        // One bad corner drops the whole triangle: with a capacity of 4, (1, 2, 4) is left out
        // because the last vertex is 3.
        if (tri[0] < cap && tri[1] < cap && tri[2] < cap)
            kept.insert(kept.end(), tri, tri + 3);
    }
    b->bind();
    // The indices are read from this local vector during the call, so it need not outlive the
    // method.
    b->drawArrays([&] { gl->glDrawElements(GL_TRIANGLES, GLsizei(kept.size()), GL_UNSIGNED_INT, kept.data()); });
}

void OpenGLWidget::bindTexture(const TexturePtr& texture)
{
    gl->glEnable(GL_TEXTURE_2D);
    if (auto* t = dynamic_cast<GLTexture*>(texture.data()))
        gl->glBindTexture(GL_TEXTURE_2D, t->id());
}

// Switches texturing off but leaves the texture bound; bindTexture switches it on again.
void OpenGLWidget::unbindTexture() { gl->glDisable(GL_TEXTURE_2D); }

const TexturePtr& OpenGLWidget::getBackBufferTexture() const
{
    // Mono views have only the left buffer, whatever eye was set. getBackBufferFramebuffer chooses
    // by the same rule, so texture and framebuffer belong together.
    if (stereoMode != NONE && stereoTarget == RIGHT)
        return rightBackBufferTexture;
    return leftBackBufferTexture;
}

unsigned int OpenGLWidget::getBackBufferFramebuffer() const
{
    return stereoMode != NONE && stereoTarget == RIGHT ? fbos.right : fbos.left;
}

void OpenGLWidget::setRenderTarget(RenderTarget target)
{
    renderTarget = target;
    if (target == BACK_BUFFER_TEXTURE) {
        // makeCurrent binds the widget's own framebuffer: the back buffer of the eye drawn
        // now is bound again after it, in every stereo mode (the stereo setter binds it only
        // when the eye changes).
        makeCurrent();
        f->glBindFramebuffer(GL_FRAMEBUFFER, getBackBufferFramebuffer());
    } else {
        f->glBindFramebuffer(GL_FRAMEBUFFER, screenFramebuffer());
    }
}

void OpenGLWidget::setStereoTarget(StereoTarget target)
{
    // Stored before the setter is called, since the back-buffer getters choose by it. In the
    // stereo modes there is no setter until initializeGL has run.
    stereoTarget = target;
    if (stereoTargetSetter)
        stereoTargetSetter->setStereoTarget(target);
}

TexturePtr OpenGLWidget::createTexture(const QImage& image)
{
    // QImage stores its top row first and OpenGL expects the bottom row first, hence the vertical
    // flip. The converted copy lives until the upload has read its pixels.
    const QImage flipped = ImageOnOneThread::converted(image, QImage::Format_ARGB32).mirrored(false, true);
    return createTexture(flipped.width(), flipped.height(), flipped.constBits());
}

// Expects width * height BGRA pixels of four bytes, rows packed without gaps and the bottom row
// first. OpenGL copies them, so the caller may free the memory afterwards.
TexturePtr OpenGLWidget::createTexture(int width, int height, const void* pixels)
{
    GLuint id = 0;
    gl->glGenTextures(1, &id);
    gl->glBindTexture(GL_TEXTURE_2D, id);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // With linear filtering, a repeating texture would blend its border with the opposite edge;
    // clamping prevents that seam.
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_BYTE, pixels);
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    return TexturePtr(new GLTexture(gl, id, width, height, true));
}

// Each call returns the same shader object with its data replaced. A caller therefore has to draw
// before asking again with other data. The result is null until initializeGL has made the shader.
VertexShaderPtr OpenGLWidget::getPointCloudVertexShader(const PointCloudVertexShaderData& data)
{
    if (pointCloudVertexShader)
        pointCloudVertexShader->setData(data);
    return pointCloudVertexShader;
}

void OpenGLWidget::print(const TextToPrint& text)
{
    // The text is painted only after the frame, when another viewport may be set, so a copy keeps
    // the present one.
    TextToPrint t = text;
    t.setViewport(viewport);
    textsToPrint << t;
}

void OpenGLWidget::print(int, int, const TextToPrint& text) { print(text); }
void OpenGLWidget::print(int x, int y, const QString& text) { textsToPrint << TextToPrint(x, y, text, viewport); }

void OpenGLWidget::setViewCursor(const QCursor& cursor)
{
    viewCursor = cursor;
    // Set without looking at lastCursor, because the new view cursor may differ from the one
    // already shown.
    setCursor(cursor);
    lastCursor = VIEW_CURSOR;
}

void OpenGLWidget::enableFaceCulling(FaceSide side)
{
    gl->glEnable(GL_CULL_FACE);
    // With OpenGL's default of culling back faces, side names the faces that vanish: for CLOCKWISE
    // the counter-clockwise ones are the front, so the clockwise ones are removed.
    gl->glFrontFace(side == CLOCKWISE ? GL_CCW : GL_CW);
}

void OpenGLWidget::disableFaceCulling() { gl->glDisable(GL_CULL_FACE); }

QImage OpenGLWidget::shownFrame()
{
    if (!gl || !isValid())
        return {};
    // Qt reads the frame with the alpha the drawing left (the background is cleared to alpha
    // 0) and labels it premultiplied: drawn as such over the window's grey, the black
    // background turns grey. The window itself shows the colours alone.
    QImage frame = ImageOnOneThread::converted(grabFramebuffer(), QImage::Format_ARGB32_Premultiplied);
    // Only the alpha byte changes: 0x00102030 becomes 0xff102030.
    for (int y = 0; y < frame.height(); ++y) {
        auto* row = reinterpret_cast<quint32*>(frame.scanLine(y));
        for (int x = 0; x < frame.width(); ++x)
            row[x] |= 0xff000000u;
    }
    return frame;
}

void OpenGLWidget::readPixels(QImage& image)
{
    if (!gl)
        return;
    // The read below writes four bytes a pixel in BGRA order, so an image in another format is
    // replaced by a converted one.
    if (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_RGB32)
        image = ImageOnOneThread::converted(image, QImage::Format_ARGB32);
    // Read in this widget's own context, whoever was current since the target was set (the
    // window's composition, another widget): the screen target is the frame last drawn into
    // the widget's framebuffer (never the window's pixels), the back buffer the one drawn to.
    // makeCurrent binds the widget's framebuffer, so the back buffer is bound after it.
    makeCurrent();
    f->glBindFramebuffer(GL_FRAMEBUFFER, renderTarget == SCREEN ? screenFramebuffer() : getBackBufferFramebuffer());
    // Never beyond the framebuffer bound now.
    const QSize frame = deviceSize();
    const int limitW = renderTarget == BACK_BUFFER_TEXTURE ? m_backBufferSize : frame.width();
    const int limitH = renderTarget == BACK_BUFFER_TEXTURE ? m_backBufferSize : frame.height();
    // An image of 3000 x 2000 over a frame of 1920 x 1080 receives 1920 x 1080 pixels; the rest
    // keeps its former contents.
    const int w = std::min(image.width(), limitW);
    const int h = std::min(image.height(), limitH);
    gl->glFlush();
    // Both possible sources are framebuffer objects, so the colour is read from an attachment and
    // not from GL_BACK.
    gl->glReadBuffer(GL_COLOR_ATTACHMENT0);
    // Gives the image's true row length in pixels. When w is smaller than the image, rows would
    // otherwise be packed one behind another and the picture would shear.
    gl->glPixelStorei(GL_PACK_ROW_LENGTH, image.bytesPerLine() / 4);
    // The bottom row of the frame lands in the first row of the image; no flip is made here.
    gl->glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_BYTE, image.bits());
    gl->glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    gl->glFlush();
}

void OpenGLWidget::setCrossCursor()
{
    // Brings back the cursor last given to setViewCursor. As in the two methods below, lastCursor
    // avoids setting the same cursor at each mouse move.
    if (lastCursor != VIEW_CURSOR)
        setCursor(viewCursor);
    lastCursor = VIEW_CURSOR;
}

void OpenGLWidget::setSizeCursor(bool verticalBorder)
{
    // A vertical border is dragged sideways, so it gets the horizontal cursor.
    const LastCursor wanted = verticalBorder ? HORIZONTAL_SIZE_CURSOR : VERTICAL_SIZE_CURSOR;
    if (lastCursor == wanted)
        return;
    setCursor(verticalBorder ? Qt::SizeHorCursor : Qt::SizeVerCursor);
    lastCursor = wanted;
}

void OpenGLWidget::setArrowCursor()
{
    if (lastCursor == ARROW_CURSOR)
        return;
    setCursor(Qt::ArrowCursor);
    lastCursor = ARROW_CURSOR;
}

// Passes an event to the renderer with its position in device pixels and returns whether a repaint
// is wanted. At a ratio of 1.5 the point (100, 40) arrives as (150, 60); global positions are left
// as they are.
template <class Event>
bool OpenGLWidget::forward(Event* e, bool (IFrameRenderer::*handler)(Event*))
{
    if (!m_renderer)
        return false;
    const qreal ratio = devicePixelRatioF();
    if (ratio == 1.0)
        return (m_renderer->*handler)(e);
    const QPointF at = e->position() * ratio;
    // Decided at compile time, because the two event classes have different constructors and a
    // wheel event has no button().
    if constexpr (std::is_same_v<Event, QWheelEvent>) {
        QWheelEvent scaled(at, e->globalPosition(), e->pixelDelta(), e->angleDelta(), e->buttons(), e->modifiers(),
                           e->phase(), e->inverted(), Qt::MouseEventNotSynthesized, e->pointingDevice());
        const bool repaint = (m_renderer->*handler)(&scaled);
        // The renderer accepts or ignores the copy, and Qt looks at the original to decide whether
        // the parent gets the event, so the answer is carried back.
        e->setAccepted(scaled.isAccepted());
        return repaint;
    } else {
        QMouseEvent scaled(e->type(), at, at, e->globalPosition(), e->button(), e->buttons(), e->modifiers(),
                           e->pointingDevice());
        const bool repaint = (m_renderer->*handler)(&scaled);
        e->setAccepted(scaled.isAccepted());
        return repaint;
    }
}

void OpenGLWidget::mousePressEvent(QMouseEvent* e)
{
    if (forward(e, &IFrameRenderer::mousePressEvent))
        update();
}
void OpenGLWidget::mouseReleaseEvent(QMouseEvent* e)
{
    if (forward(e, &IFrameRenderer::mouseReleaseEvent))
        update();
}
void OpenGLWidget::mouseMoveEvent(QMouseEvent* e)
{
    if (forward(e, &IFrameRenderer::mouseMoveEvent))
        update();
}
void OpenGLWidget::wheelEvent(QWheelEvent* e)
{
    if (forward(e, &IFrameRenderer::wheelEvent))
        update();
}
void OpenGLWidget::leaveEvent(QEvent* e)
{
    // A leave event has no position to scale, so it goes to the renderer directly.
    if (m_renderer && m_renderer->leaveEvent(e))
        update();
}
