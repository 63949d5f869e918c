/*
 * Turns a record of drawing parameters into the uniforms of one GLSL program. The constructor
 * builds the program, setData stores a record, and use() binds the program and uploads that
 * record, after uniformsOf has brought palettes and planes to the fixed sizes the upload needs.
 * Nothing reaches the card until use() runs, so a new record counts only from the next use() on.
 */
#include "RenderingEngine/GL/GLVertexShader.h"

#include "RenderingEngine/RenderingEngineTypes.h"
#include "Common/LogCategories.h"

#include <QDebug>
#include <QFile>
#include <QVector4D>

#include <algorithm>

using namespace PointCloudShaderLimits;

GLVertexShader::GLVertexShader(const QString& path)
{
    // The first record gets a plane object of its own. setData replaces the whole record, pointer
    // included, so uniformsOf still checks it for null.
    shaderData.plane = CrossSectionShederDataPtr::create();
    QFile file(path);
    QByteArray source;
    if (file.open(QIODevice::ReadOnly))
        source = file.readAll();
    qCDebug(lcRender) << "Compiling shader:" << path;
    if (!program.addShaderFromSourceCode(QOpenGLShader::Vertex, source)) {
        qCDebug(lcRender) << "Invalid vertex shader code" << program.log() << source;
        return;
    }
    // Attribute locations take effect at link time, so this has to come before link(). The widget
    // disables the array through the same index.
    program.bindAttributeLocation("classInt", CLASS_INT_ATTRIB_INDEX);
    if (!program.link())
        qCDebug(lcRender) << "Program link error" << program.log();
}

GLVertexShader::Uniforms GLVertexShader::uniformsOf(const PointCloudVertexShaderData& d)
{
    Uniforms u;
    u.coloringMode = int(d.displayMode);
    // Classes without a palette entry are opaque white: visible, coloured by their points.
    u.classColors = QVector<float>(kClassColors * 4, 1.0f);
    // The size is clamped before it is turned into floats: with 60 entries, a size of 70 copies
    // 240 floats, and a negative one copies none.
    if (d.classPallete)
        std::copy_n(d.classPallete.data(), std::clamp(d.classPalleteSize, 0, kClassColors) * 4,
                    u.classColors.begin());
    u.elevationColors = QVector<float>(kElevationColors * 4, 0.0f);
    u.elevationPaletteSize = d.elevationPallete ? std::clamp(d.elevationPalleteSize, 0, kElevationColors) : 0;
    if (u.elevationPaletteSize > 0)
        std::copy_n(d.elevationPallete.data(), u.elevationPaletteSize * 4, u.elevationColors.begin());
    if (d.plane) {
        const QList<CPlane>& planes = d.plane->destinationPlanes;
        // Surplus planes are cut from the end of the list: with a limit of 40, 43 planes give
        // planeCount 40 and droppedPlanes 3.
        u.planeCount = std::min(int(planes.size()), kMaxPlanes);
        u.droppedPlanes = int(planes.size()) - u.planeCount;
        for (int i = 0; i < u.planeCount; ++i) {
            const CVector3d& n = planes[i].GetNormal();
            u.planes << float(n.m_X) << float(n.m_Y) << float(n.m_Z) << float(planes[i].GetShift());
        }
    }
    return u;
}

void GLVertexShader::use()
{
    if (!program.isLinked())
        return;
    // Uniforms are set on the program in use, so the bind comes first.
    program.bind();
    const Uniforms u = uniformsOf(shaderData);
    if (u.droppedPlanes > 0)
        qWarning() << "GLVertexShader::use - the shader clips with at most" << kMaxPlanes << "planes;"
                   << u.droppedPlanes << "dropped";
    const PointCloudVertexShaderData& d = shaderData;
    // Maps channels from 0..255 to 0..1, so 51 becomes 0.2.
    auto color = [](const SRGBA& c) { return QVector4D(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f); };
    program.setUniformValue("origin", 0.0f, 0.0f, d.originZ);
    program.setUniformValueArray("clippingPlanes", u.planes.isEmpty() ? nullptr : u.planes.constData(), u.planeCount, 4);
    program.setUniformValue("clippingPlanesCount", u.planeCount);
    program.setUniformValue("coloringMode", u.coloringMode);
    program.setUniformValueArray("classColors", u.classColors.constData(), kClassColors, 4);
    program.setUniformValue("intensityStart", d.intensityStart);
    program.setUniformValue("intensitiRange", d.intensityRange);
    program.setUniformValue("intensityMinColor", color(d.intensityMinColor));
    program.setUniformValue("intensityMaxColor", color(d.intensityMaxColor));
    program.setUniformValueArray("elevationPallete", u.elevationColors.constData(), kElevationColors, 4);
    program.setUniformValue("elevationStart", d.elevationStart);
    program.setUniformValue("elevationRange", d.elevationRange);
    program.setUniformValue("elevationPalleteSize", u.elevationPaletteSize);
    program.setUniformValue("isSmoothElevation", int(d.isElevationSmooth));
    program.setUniformValue("mixPositionRGB", d.mixPositionRGB);
    program.setUniformValue("mixPositionIntensity", d.mixPositionIntensity);
    program.setUniformValue("mixPositionElevation", d.mixPositionElevation);
    program.setUniformValue("mixPositionClass", d.mixPositionClass);
    program.setUniformValue("brightnessValue", d.brightnessValue);
    program.setUniformValue("testData", QVector4D(0.0f, 1.0f, 0.0f, 0.0f));
}
