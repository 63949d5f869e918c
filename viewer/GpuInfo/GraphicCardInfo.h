#pragma once
// What the OpenGL driver offers (strings, version, buffer objects, texture size, graphics
// memory) and how large the rendering engine's fixed point and vector buffers are. One
// process global, g_gpuInfo. GUI thread only; the operations that ask the driver need the
// OpenGL context current.
#include "GpuInfo/IGLDriverQueries.h"

#include <QFlags>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class INotifier;

class GraphicCardInfo : public QObject {
    Q_OBJECT
public:
    // The OpenGL versions a driver supports: every desktop version up to its own.
    enum OpenGLVersionFlag {
        OpenGL_Version_None = 0,
        OpenGL_Version_1_1 = 0x1,
        OpenGL_Version_1_2 = 0x2,
        OpenGL_Version_1_3 = 0x4,
        OpenGL_Version_1_4 = 0x8,
        OpenGL_Version_1_5 = 0x10,
        OpenGL_Version_2_0 = 0x20,
        OpenGL_Version_2_1 = 0x40,
        OpenGL_ES_Version_2_0 = 0x800,
        OpenGL_Version_3_0 = 0x1000,
        OpenGL_Version_3_1 = 0x2000,
        OpenGL_Version_3_2 = 0x4000,
        OpenGL_Version_3_3 = 0x8000,
        OpenGL_Version_4_0 = 0x10000
    };
    Q_DECLARE_FLAGS(OpenGLVersionFlags, OpenGLVersionFlag)

    enum ParamName { GCI_Vendor, GCI_Renderer, GCI_Version };

    using VersionFlagsSource = std::function<OpenGLVersionFlags()>;

    explicit GraphicCardInfo(QObject* parent = nullptr);

    // Records the driver's answers (the context is current). Never fails: a driver that
    // does not answer leaves the defaults.
    void CheckParams();
    // With showMessage, a failed check shows initErrorMessage as a critical box.
    bool IsInitialized(bool showMessage);
    // True when the driver supports OpenGL 2.1. Needs no current context: the flags come
    // from a context made for the question.
    bool IsMinimumRequired(bool showMessage);
    // GPU preview and vector capacities from the memory found by CheckParams.
    void SetBuffersSize();

    int GetCPUPreviewCapacity() const { return CPU_PREVIEW_CAPACITY; }
    int GetGPUPreviewCapacity() const { return GPU_PREVIEW_CAPACITY; }
    int GetVectorCapacity() const { return GPU_VECTOR_CAPACITY; }
    int GetRenderingCapacity() const { return RenderingPortionCapacity; }
    int GetMemorySize() const { return availMemSize; }

    // The lines of the graphics information dialog (7, or 15 when detailed).
    QStringList GetTextInfo(bool detailed);
    // Writes the driver data to the debug log; returns 0.
    int GetInfo();

    QString getVendor() const { return vendor; }
    QString getRenderer() const { return renderer; }
    QString getVersion() const { return version; }
    OpenGLVersionFlags getVersionFlags() const { return versionFlags; }
    bool isVboSupported() const { return VBO_support; }
    int getMaxTextureSize() const { return maxTextureSize; }
    QString getLoaderVersion() const { return glewVersion; }

    // Seams: where the driver's answers come from (default: the current Qt context), how
    // IsMinimumRequired learns the version flags, and where critical boxes go (start-up
    // installs a notifier before the first check; a box to show while none is installed
    // throws std::logic_error).
    void setDriverQueries(std::shared_ptr<IGLDriverQueries> queries);
    void setVersionFlagsSource(VersionFlagsSource source);
    void setNotifier(INotifier* notifier) { m_notifier = notifier; }

    // Helpers, public for their tests.
    static bool hasExtension(const QString& extensions, const QString& name);
    static OpenGLVersionFlags versionFlagsFromString(const QString& versionString);
    // The version flags of a context made on an offscreen surface; none when no context
    // can be made.
    static OpenGLVersionFlags probeVersionFlags();

private:
    int queryInt(unsigned int name);
    void logDriverData();
    void showCritical(const QString& text);

    int CPU_PREVIEW_CAPACITY = 200000;
    int GPU_PREVIEW_CAPACITY = 300000;
    int GPU_VECTOR_CAPACITY = 300000;
    int RenderingPortionCapacity = 200000;
    QString vendor = QStringLiteral("unknown");
    QString renderer = QStringLiteral("unknown");
    QString version = QStringLiteral("unknown");
    OpenGLVersionFlags versionFlags = OpenGL_Version_None;
    bool VBO_support = false;
    int maxTextureSize = 0;
    QString glewVersion;
    int availMemSize = 0;
    bool isInitialized = false;
    QString initErrorMessage;

    std::shared_ptr<IGLDriverQueries> m_queries;
    VersionFlagsSource m_versionFlagsSource;
    INotifier* m_notifier = nullptr;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(GraphicCardInfo::OpenGLVersionFlags)

// The process's one probe, built before main runs.
extern GraphicCardInfo g_gpuInfo;
