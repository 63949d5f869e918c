#include "GpuInfo/QtGLDriverQueries.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QStringList>

#include <vector>

namespace {
QString glString(GLenum name)
{
    QOpenGLContext* ctx = QOpenGLContext::currentContext();
    if (!ctx)
        return QString();
    const GLubyte* s = ctx->functions()->glGetString(name);
    return s ? QString::fromLatin1(reinterpret_cast<const char*>(s)) : QString();
}
} // namespace

QString QtGLDriverQueries::loaderVersion()
{
    return QStringLiteral("Qt %1").arg(QString::fromLatin1(qVersion()));
}

QString QtGLDriverQueries::vendor() { return glString(GL_VENDOR); }
QString QtGLDriverQueries::renderer() { return glString(GL_RENDERER); }
QString QtGLDriverQueries::version() { return glString(GL_VERSION); }
QString QtGLDriverQueries::shadingLanguageVersion() { return glString(GL_SHADING_LANGUAGE_VERSION); }

QString QtGLDriverQueries::extensions()
{
    QOpenGLContext* ctx = QOpenGLContext::currentContext();
    if (!ctx)
        return QString();
    // The context's list covers core profiles too, where GL_EXTENSIONS is no string query.
    QStringList names;
    for (const QByteArray& e : ctx->extensions())
        names << QString::fromLatin1(e);
    names.sort();
    return names.join(QLatin1Char(' '));
}

bool QtGLDriverQueries::getIntegers(unsigned int name, int* values, int count)
{
    QOpenGLContext* ctx = QOpenGLContext::currentContext();
    if (!ctx || count <= 0)
        return false;
    QOpenGLFunctions* f = ctx->functions();
    // Clear errors left by earlier calls (bounded: a lost context reports one for ever).
    for (int i = 0; i < 16 && f->glGetError() != GL_NO_ERROR; ++i) {
    }
    // The driver may write fewer values than asked: start from the caller's.
    std::vector<GLint> buffer(values, values + count);
    buffer.resize(std::size_t(count) + 4); // room for drivers that write more than the name needs
    f->glGetIntegerv(GLenum(name), buffer.data());
    if (f->glGetError() != GL_NO_ERROR)
        return false;
    for (int i = 0; i < count; ++i)
        values[i] = buffer[std::size_t(i)];
    return true;
}
