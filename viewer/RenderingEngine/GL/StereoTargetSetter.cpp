/*
 * Sends drawing to one eye or both by binding that eye's framebuffer when the back-buffer texture
 * is the target, and by colour mask or draw buffer; the target is held by reference, so changing
 * it takes effect here only at the next call.
 */
#include "RenderingEngine/GL/StereoTargetSetter.h"

#include <QOpenGLFunctions>
#include <QOpenGLFunctions_2_1>

namespace {
unsigned int framebufferOf(StereoTarget t, const StereoFramebuffers& fbos)
{
    return t == LEFT ? fbos.left : (t == RIGHT ? fbos.right : fbos.both);
}
} // namespace

void RedCyanAnaglyphStereoTargetSetter::setStereoTarget(StereoTarget target)
{
    if (renderTarget == BACK_BUFFER_TEXTURE)
        f->glBindFramebuffer(GL_FRAMEBUFFER, framebufferOf(target, fbos));
    // The mask limits colour clears too and persists until BOTH lifts it.
    switch (target) {
    case LEFT: gl->glColorMask(GL_TRUE, GL_FALSE, GL_FALSE, GL_TRUE); break;
    case RIGHT: gl->glColorMask(GL_FALSE, GL_TRUE, GL_TRUE, GL_TRUE); break;
    case BOTH: gl->glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE); break;
    }
}

void QuadBufferStereoTargetSetter::setStereoTarget(StereoTarget target)
{
    if (renderTarget == BACK_BUFFER_TEXTURE) {
        gl->glDrawBuffer(GL_BACK);
        f->glBindFramebuffer(GL_FRAMEBUFFER, framebufferOf(target, fbos));
        return;
    }
    gl->glDrawBuffer(target == LEFT ? GL_BACK_LEFT : (target == RIGHT ? GL_BACK_RIGHT : GL_BACK));
}
