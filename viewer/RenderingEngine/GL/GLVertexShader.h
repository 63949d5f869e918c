#pragma once
// The point-cloud vertex shader (GLSL 1.20), loaded once by the widget, and the parameters
// of the next draws with it. Before every draw it uploads everything the shader reads:
// colouring mode, class and elevation palettes, intensity and mix parameters, clipping
// planes (at most 40), brightness and the vertical exaggeration. Without a class palette
// the classes are opaque white, so points keep their colours instead of vanishing under the
// alpha test. GUI thread only, with the widget's context current.
#include "RenderingEngine/VertexShader.h"

#include <QOpenGLShaderProgram>
#include <QString>

class GLVertexShader : public VertexShader {
public:
    // Compiles and links the source read from `path`; a failure is logged and leaves the
    // shader without a program (draws with it then use none).
    explicit GLVertexShader(const QString& path);

    bool isValid() const { return program.isLinked(); }
    void setData(const PointCloudVertexShaderData& data) { shaderData = data; }
    const PointCloudVertexShaderData& data() const { return shaderData; }
    // Makes the program current and uploads the parameters.
    void use();

    // The uniform values of a record, as uploaded (for tests).
    struct Uniforms {
        int coloringMode = 0;
        QVector<float> classColors;      // 60 RGBA
        QVector<float> elevationColors;  // 59 RGBA
        int elevationPaletteSize = 0;
        QVector<float> planes;           // 4 a plane
        int planeCount = 0;
        int droppedPlanes = 0;
    };
    static Uniforms uniformsOf(const PointCloudVertexShaderData& data);

private:
    QOpenGLShaderProgram program;
    PointCloudVertexShaderData shaderData;
};
