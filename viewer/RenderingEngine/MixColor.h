#pragma once
// Builds the chain of mix links from the four mix weights of the display parameters and runs
// it over runs of points. One thread.
#include "Common/BaseClass.h"
#include "fileio/ClassCode.h"
#include "RenderingEngine/ChainOfResponsibleMix.h"
#include "RenderingEngine/DisplayParams.h"

class MixColor {
public:
    // `params` must outlive the object; `origin` (0, 0, the global origin's Z) is that of the
    // elevation links.
    MixColor(const DisplayParams& params, Double3FileItem origin);

    void prepareMixColors(int count, float* coords, SRGBA* colors, const float* intens, const ClassCode* cla);

    QSharedPointer<ChainOfResponsibleMix> head() const { return mix; }

private:
    void add(QSharedPointer<ChainOfResponsibleMix> link);

    QSharedPointer<ChainOfResponsibleMix> mix;
    Double3FileItem origin;
};
