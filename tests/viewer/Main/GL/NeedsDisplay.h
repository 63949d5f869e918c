#pragma once
// The window and program tests draw on the test command's virtual display (xvfb-run) with
// Mesa's software OpenGL; run anywhere else they skip and say why.
#include <QOpenGLContext>
#include <QtGlobal>

#include <gtest/gtest.h>

#define VX_SKIP_WITHOUT_DISPLAY()                                                                \
    do {                                                                                         \
        if (qEnvironmentVariableIsEmpty("DISPLAY"))                                              \
            GTEST_SKIP() << "no display: the test command runs this test under xvfb-run";       \
    } while (false)

#define VX_SKIP_WITHOUT_GL()                                                                     \
    do {                                                                                         \
        VX_SKIP_WITHOUT_DISPLAY();                                                               \
        QOpenGLContext probe;                                                                    \
        if (!probe.create())                                                                     \
            GTEST_SKIP() << "no OpenGL context can be created here";                             \
    } while (false)
