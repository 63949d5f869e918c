#pragma once
// The driver's answers through Qt's OpenGL classes, taken from the context current on the
// calling thread; without one every string is empty and every integer query fails.
// GUI thread only.
#include "GpuInfo/IGLDriverQueries.h"

class QtGLDriverQueries : public IGLDriverQueries {
public:
    QString loaderVersion() override;
    QString vendor() override;
    QString renderer() override;
    QString version() override;
    QString shadingLanguageVersion() override;
    QString extensions() override;
    bool getIntegers(unsigned int name, int* values, int count) override;
};
