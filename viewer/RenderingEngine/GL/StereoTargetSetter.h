#pragma once
// How the widget switches between the eyes of a stereo frame: red-cyan anaglyph (colour
// masks, one framebuffer per eye for the back buffer) or quad-buffer stereo (left and right
// back buffers of the window). The base setter does nothing (no stereo). GUI thread only.
#include "RenderingEngine/RenderingEngineTypes.h"

class QOpenGLFunctions_2_1;
class QOpenGLFunctions;

struct StereoFramebuffers {
    unsigned int left = 0;
    unsigned int right = 0;
    unsigned int both = 0; // the left one: the picture both eyes share
};

class StereoTargetSetter {
public:
    virtual ~StereoTargetSetter() = default;
    virtual void setStereoTarget(StereoTarget) {}
};

class RedCyanAnaglyphStereoTargetSetter : public StereoTargetSetter {
public:
    RedCyanAnaglyphStereoTargetSetter(QOpenGLFunctions_2_1* gl, QOpenGLFunctions* f, const RenderTarget& target,
                                      const StereoFramebuffers& fbos)
        : gl(gl), f(f), renderTarget(target), fbos(fbos)
    {
    }
    void setStereoTarget(StereoTarget target) override;

private:
    QOpenGLFunctions_2_1* gl;
    QOpenGLFunctions* f;
    const RenderTarget& renderTarget;
    const StereoFramebuffers& fbos;
};

// Needs a stereo window: the widget's frames reach the screen through Qt's own framebuffer,
// so on this platform the calls are made but the two eyes cannot be shown apart.
class QuadBufferStereoTargetSetter : public StereoTargetSetter {
public:
    QuadBufferStereoTargetSetter(QOpenGLFunctions_2_1* gl, QOpenGLFunctions* f, const RenderTarget& target,
                                 const StereoFramebuffers& fbos)
        : gl(gl), f(f), renderTarget(target), fbos(fbos)
    {
    }
    void setStereoTarget(StereoTarget target) override;

private:
    QOpenGLFunctions_2_1* gl;
    QOpenGLFunctions* f;
    const RenderTarget& renderTarget;
    const StereoFramebuffers& fbos;
};
