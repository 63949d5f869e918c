/*
 * Collects what the graphics driver reports, judges whether its OpenGL version suffices, and sizes
 * the preview buffers. CheckParams() reads the driver through a replaceable query object and
 * stores the results in members that the log, the text report and SetBuffersSize() use afterwards,
 * so it has to run before them. The version check stands apart: it asks an injected source or
 * probes with a temporary context, and does not need CheckParams(). Error messages go through a
 * notifier that must be installed first.
 */
#include "GpuInfo/GraphicCardInfo.h"

#include "GpuInfo/QtGLDriverQueries.h"

#include "Common/INotifier.h"
#include "Common/LogCategories.h"

#include <QCoreApplication>
#include <QDebug>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QRegularExpression>

#include <algorithm>
#include <stdexcept>

// Constructed during static initialisation, so the constructor only creates the query object and
// leaves reading the driver to CheckParams().
GraphicCardInfo g_gpuInfo;

namespace {
// Gives the free-standing texts a fixed translation context; changing that name would detach them
// from their translations.
QString trInfo(const char* text)
{
    return QCoreApplication::translate("GraphicCardInfo", text);
}
} // namespace

GraphicCardInfo::GraphicCardInfo(QObject* parent)
    : QObject(parent), m_queries(std::make_shared<QtGLDriverQueries>())
{
}

void GraphicCardInfo::setDriverQueries(std::shared_ptr<IGLDriverQueries> queries)
{
    // A null argument brings back the Qt queries, because m_queries is dereferenced elsewhere
    // without a check.
    m_queries = queries ? std::move(queries) : std::make_shared<QtGLDriverQueries>();
}

void GraphicCardInfo::setVersionFlagsSource(VersionFlagsSource source)
{
    // An empty source makes IsMinimumRequired() go back to probing.
    m_versionFlagsSource = std::move(source);
}

// Matches whole space-separated names only. Looking for "GL_EXT_texture" in "GL_EXT_texture3D
// GL_EXT_texture", the hit at 0 is rejected because "3" follows it, and the search goes on to the
// hit at 17, which ends the string.
bool GraphicCardInfo::hasExtension(const QString& extensions, const QString& name)
{
    // A name with a space inside could match across two neighbouring entries.
    if (name.isEmpty() || name.contains(QLatin1Char(' ')))
        return false;
    for (qsizetype at = extensions.indexOf(name); at >= 0; at = extensions.indexOf(name, at + 1)) {
        const qsizetype end = at + name.size();
        const bool startOk = at == 0 || extensions.at(at - 1) == QLatin1Char(' ');
        const bool endOk = end == extensions.size() || extensions.at(end) == QLatin1Char(' ');
        if (startOk && endOk)
            return true;
    }
    return false;
}

// The flags are cumulative: "3.3.0" gives 33 and sets every flag from 1.1 up to 3.3, while "4.6"
// gives 46 and stops at the 4.0 flag, the highest in the table. Text that fits neither pattern
// gives no flags.
GraphicCardInfo::OpenGLVersionFlags GraphicCardInfo::versionFlagsFromString(const QString& versionString)
{
    static const QRegularExpression es(QStringLiteral("^OpenGL ES(?:-C[ML])? (\\d+)\\.(\\d+)"));
    static const QRegularExpression desktop(QStringLiteral("^(\\d+)\\.(\\d+)"));
    OpenGLVersionFlags flags = OpenGL_Version_None;

    // ES versions are numbered separately from desktop ones, so they return here without desktop
    // flags; ES 3.2 sets just the ES 2.0 flag, ES 1.1 none.
    if (const auto m = es.match(versionString); m.hasMatch()) {
        if (m.captured(1).toInt() >= 2)
            flags |= OpenGL_ES_Version_2_0;
        return flags;
    }
    const auto m = desktop.match(versionString.trimmed());
    if (!m.hasMatch())
        return flags;
    // The minor number is capped so that it cannot spill into the major digit: "2.10" becomes 29,
    // not 30.
    const int version = m.captured(1).toInt() * 10 + qMin(m.captured(2).toInt(), 9);
    struct Step {
        int version;
        OpenGLVersionFlag flag;
    };
    static const Step steps[] = {{11, OpenGL_Version_1_1}, {12, OpenGL_Version_1_2},
                                 {13, OpenGL_Version_1_3}, {14, OpenGL_Version_1_4},
                                 {15, OpenGL_Version_1_5}, {20, OpenGL_Version_2_0},
                                 {21, OpenGL_Version_2_1}, {30, OpenGL_Version_3_0},
                                 {31, OpenGL_Version_3_1}, {32, OpenGL_Version_3_2},
                                 {33, OpenGL_Version_3_3}, {40, OpenGL_Version_4_0}};
    for (const Step& s : steps)
        if (version >= s.version)
            flags |= s.flag;
    return flags;
}

// Creates a throwaway surface and context to read the version string; a failure at any step counts
// as no version. No context is current on the thread afterwards, so a caller that had one must
// make it current again.
GraphicCardInfo::OpenGLVersionFlags GraphicCardInfo::probeVersionFlags()
{
    // Offscreen surfaces need a QGuiApplication; the cast also fails for a missing or console-only
    // application object.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return OpenGL_Version_None;
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!surface.isValid() || !context.create() || !context.makeCurrent(&surface))
        return OpenGL_Version_None;
    const GLubyte* s = context.functions()->glGetString(GL_VERSION);
    const OpenGLVersionFlags flags =
        s ? versionFlagsFromString(QString::fromLatin1(reinterpret_cast<const char*>(s)))
          : OpenGLVersionFlags(OpenGL_Version_None);
    context.doneCurrent();
    return flags;
}

int GraphicCardInfo::queryInt(unsigned int name)
{
    int value = 0;
    // A refused query gives 0, so a 0 in the log or report can also mean that the driver did not
    // answer.
    return m_queries->getIntegers(name, &value, 1) ? value : 0;
}

void GraphicCardInfo::CheckParams()
{
    IGLDriverQueries& q = *m_queries;
    glewVersion = q.loaderVersion();
    VBO_support = hasExtension(q.extensions(), QStringLiteral("GL_ARB_vertex_buffer_object"));

    const QString v = q.vendor();
    const QString r = q.renderer();
    const QString ver = q.version();
    // An empty answer keeps the text that was there before.
    if (!v.isEmpty())
        vendor = v;
    if (!r.isEmpty())
        renderer = r;
    if (!ver.isEmpty())
        version = ver;
    // Parsed from the fresh answer, not from the kept text, so an empty answer clears the flags
    // even though the old version text stays.
    versionFlags = versionFlagsFromString(ver);
    // Starts from the present value, which stands if the query fails.
    int textureSize = maxTextureSize;
    if (q.getIntegers(GLQuery::MaxTextureSize, &textureSize, 1))
        maxTextureSize = textureSize;

    // Graphics memory in kilobytes, as far as the vendor's query answers. The test for
    // "ATI" is a plain substring test, so it also runs the ATI query for vendors such as
    // "NVIDIA Corporation"; a driver that does not know a query leaves its candidate.
    int candidates[2] = {0, 0};
    if (v.contains(QLatin1String("ATI"), Qt::CaseInsensitive)) {
        int ati[4] = {candidates[0], 0, 0, 0};
        if (q.getIntegers(GLQuery::VboFreeMemoryAti, ati, 4)) {
            candidates[0] = ati[0];
            candidates[1] = ati[0];
        }
    }
    // This replaces only the first candidate, so an ATI answer survives in the second and the
    // larger one wins: 900000 from ATI and 500000 from NVX give 900000. If neither query answers,
    // the result is 0.
    if (v.contains(QLatin1String("NVIDIA"), Qt::CaseInsensitive)) {
        int nvx = candidates[0];
        if (q.getIntegers(GLQuery::GpuMemoryDedicatedVidmemNvx, &nvx, 1))
            candidates[0] = nvx;
    }
    availMemSize = std::max(candidates[0], candidates[1]);
    // Means that the driver was asked, not that each query was answered.
    isInitialized = true;
    logDriverData();
}

// The stored members are logged as they stand, but the limits and the GLSL version are queried
// anew on each call.
void GraphicCardInfo::logDriverData()
{
    qCDebug(lcRender) << "Vendor" << vendor;
    qCDebug(lcRender) << "Renderer" << renderer;
    qCDebug(lcRender) << "Version" << version;
    qCDebug(lcRender) << "VBO supported" << VBO_support;
    qCDebug(lcRender) << "Status: Using GLEW" << glewVersion;
    qCDebug(lcRender) << "GL_MAX_COLOR_ATTACHMENTS:" << queryInt(GLQuery::MaxColorAttachments);
    qCDebug(lcRender) << "GL_MAX_VERTEX_UNIFORM_COMPONENTS:" << queryInt(GLQuery::MaxVertexUniformComponents);
    qCDebug(lcRender) << "GL_MAX_VERTEX_UNIFORM_VECTORS:" << queryInt(GLQuery::MaxVertexUniformVectors);
    qCDebug(lcRender) << "GL_MAX_VERTEX_ATTRIBS:" << queryInt(GLQuery::MaxVertexAttribs);
    qCDebug(lcRender) << "GLSL version " << m_queries->shadingLanguageVersion();
    qCDebug(lcRender) << "Computed memory:" << availMemSize / 1024 << "MB";
}

// Without a notifier the text travels in the exception, so the message is not lost, but callers
// that ask for messages must be ready for the throw.
void GraphicCardInfo::showCritical(const QString& text)
{
    if (!m_notifier)
        throw std::logic_error("GraphicCardInfo::showCritical - no notifier installed (GraphicCardInfo::setNotifier): "
                               + text.toStdString());
    m_notifier->showMessage(MessageKind::Critical, trInfo("Error"), text);
}

bool GraphicCardInfo::IsInitialized(bool showMessage)
{
    if (!isInitialized && showMessage)
        showCritical(initErrorMessage);
    return isInitialized;
}

bool GraphicCardInfo::IsMinimumRequired(bool showMessage)
{
    // Does not use the versionFlags member, so the answer is independent of CheckParams().
    const OpenGLVersionFlags flags = m_versionFlagsSource ? m_versionFlagsSource() : probeVersionFlags();
    if (flags.testFlag(OpenGL_Version_2_1))
        return true;
    if (showMessage)
        showCritical(trInfo("Your graphics driver has to support at least OpenGL 2.1.\nTerminating."));
    // Only reports the result; ending the program is up to the caller.
    return false;
}

void GraphicCardInfo::SetBuffersSize()
{
    // Depends on the memory figure from CheckParams(): any known amount selects 500000, and 0,
    // meaning no answer, selects 200000. The CPU capacity is logged but not changed.
    const int capacity = availMemSize > 0 ? 500000 : 200000;
    GPU_PREVIEW_CAPACITY = capacity;
    GPU_VECTOR_CAPACITY = capacity;
    qCDebug(lcRender) << "CPU_PREVIEW_CAPACITY " << CPU_PREVIEW_CAPACITY;
    qCDebug(lcRender) << "GPU_PREVIEW_CAPACITY " << GPU_PREVIEW_CAPACITY;
    qCDebug(lcRender) << "GPU_VECTOR_CAPACITY " << GPU_VECTOR_CAPACITY;
}

QStringList GraphicCardInfo::GetTextInfo(bool detailed)
{
    QStringList lines;
    lines << trInfo("Vendor: %1").arg(vendor) << trInfo("Renderer: %1").arg(renderer)
          << trInfo("Version: %1").arg(version)
          << trInfo("VBO supported: %1").arg(VBO_support ? 1 : 0)
          << trInfo("GLEW version: %1").arg(glewVersion)
          << trInfo("GLSL version: %1").arg(m_queries->shadingLanguageVersion())
          << trInfo("Computed memory: %1 MB").arg(availMemSize / 1024);
    if (detailed) {
        lines << trInfo("GL_MAX_COLOR_ATTACHMENTS: %1").arg(queryInt(GLQuery::MaxColorAttachments))
              << trInfo("GL_MAX_VERTEX_UNIFORM_COMPONENTS: %1")
                     .arg(queryInt(GLQuery::MaxVertexUniformComponents))
              << trInfo("GL_MAX_VERTEX_UNIFORM_VECTORS: %1").arg(queryInt(GLQuery::MaxVertexUniformVectors))
              << trInfo("GL_MAX_VERTEX_ATTRIBS: %1").arg(queryInt(GLQuery::MaxVertexAttribs))
              << trInfo("Working in CPU mode")
              << trInfo("CPU_PREVIEW_CAPACITY: %1").arg(CPU_PREVIEW_CAPACITY)
              << trInfo("GPU_PREVIEW_CAPACITY: %1").arg(GPU_PREVIEW_CAPACITY)
              << trInfo("GPU_VECTOR_CAPACITY: %1").arg(GPU_VECTOR_CAPACITY);
    }
    return lines;
}

// Writes to the log only; the 0 carries no information.
int GraphicCardInfo::GetInfo()
{
    logDriverData();
    return 0;
}
