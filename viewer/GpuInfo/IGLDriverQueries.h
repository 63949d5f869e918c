#pragma once
// The questions the graphics-card probe asks the OpenGL driver. The program answers them
// from the current OpenGL context (QtGLDriverQueries); tests answer them with the strings
// and numbers of the driver they stand in for, so that every vendor's branch is exercised.
// GUI thread only, with the context current for real answers.
#include <QString>

namespace GLQuery {
// The integer queries the probe makes, by their OpenGL values.
inline constexpr unsigned int MaxTextureSize = 0x0D33;
inline constexpr unsigned int MaxColorAttachments = 0x8CDF;
inline constexpr unsigned int MaxVertexUniformComponents = 0x8B4A;
inline constexpr unsigned int MaxVertexUniformVectors = 0x8DFB;
inline constexpr unsigned int MaxVertexAttribs = 0x8869;
inline constexpr unsigned int VboFreeMemoryAti = 0x87FB;                 // four integers, kB
inline constexpr unsigned int GpuMemoryDedicatedVidmemNvx = 0x9047;      // one integer, kB
} // namespace GLQuery

class IGLDriverQueries {
public:
    virtual ~IGLDriverQueries() = default;

    // The version of the layer that resolves the OpenGL functions.
    virtual QString loaderVersion() = 0;
    // GL_VENDOR, GL_RENDERER, GL_VERSION, GL_SHADING_LANGUAGE_VERSION; empty when unknown.
    virtual QString vendor() = 0;
    virtual QString renderer() = 0;
    virtual QString version() = 0;
    virtual QString shadingLanguageVersion() = 0;
    // The extension names separated by single spaces.
    virtual QString extensions() = 0;
    // glGetIntegerv into `values` (room for `count`). False when the driver does not know
    // the name or there is no context; `values` is then unchanged.
    virtual bool getIntegers(unsigned int name, int* values, int count) = 0;
};
