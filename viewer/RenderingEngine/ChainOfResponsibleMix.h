#pragma once
// The links of the mix colouring: each link blends its own colour (elevation, intensity,
// class) into the point's colour by its weight fraction and hands the point to the next
// link, unless it ends the chain for the point (a class without a colour entry). MixColor
// builds the chain. One thread (the one colouring the points).
#include "fileio/ClassCode.h"
#include "Common/GeometryStructs.h"
#include "RenderingEngine/DisplayParams.h"

#include <QSharedPointer>

class ChainOfResponsibleMix {
public:
    ChainOfResponsibleMix(const DisplayParams& params, float typePercent, bool isFirst)
        : params(params), isFirst(isFirst), typePercent(typePercent)
    {
    }
    virtual ~ChainOfResponsibleMix() = default;

    virtual void prepareMixColors(int index, float* coords, SRGBA* colors, const ClassCode* cla,
                                  const float* intens) = 0;
    // Where a new link is hung: the `next` field of the last link.
    QSharedPointer<ChainOfResponsibleMix>* getLast();

    QSharedPointer<ChainOfResponsibleMix> next;

protected:
    void passOn(int index, float* coords, SRGBA* colors, const ClassCode* cla, const float* intens)
    {
        if (next)
            next->prepareMixColors(index, coords, colors, cla, intens);
    }
    // The class test of the links that have one: false hides the point (alpha 0).
    bool classKnown(int index, SRGBA* colors, const ClassCode* cla) const;

    const DisplayParams& params; // owned by the MixColor that owns the chain
    bool isFirst;
    float typePercent;
};

class ChainOfResponsibleMixRgb : public ChainOfResponsibleMix {
public:
    using ChainOfResponsibleMix::ChainOfResponsibleMix;
    void prepareMixColors(int index, float* coords, SRGBA* colors, const ClassCode* cla, const float* intens) override;
};

class ChainOfResponsibleMixElevation : public ChainOfResponsibleMix {
public:
    using ChainOfResponsibleMix::ChainOfResponsibleMix;
    void prepareMixColors(int index, float* coords, SRGBA* colors, const ClassCode* cla, const float* intens) override;
};

class ChainOfResponsibleMixElevationFirstChain : public ChainOfResponsibleMix {
public:
    using ChainOfResponsibleMix::ChainOfResponsibleMix;
    void prepareMixColors(int index, float* coords, SRGBA* colors, const ClassCode* cla, const float* intens) override;
};

class ChainOfResponsibleMixElevationSmooth : public ChainOfResponsibleMix {
public:
    using ChainOfResponsibleMix::ChainOfResponsibleMix;
    void prepareMixColors(int index, float* coords, SRGBA* colors, const ClassCode* cla, const float* intens) override;
};

class ChainOfResponsibleMixElevationSmoothFirstChain : public ChainOfResponsibleMix {
public:
    using ChainOfResponsibleMix::ChainOfResponsibleMix;
    void prepareMixColors(int index, float* coords, SRGBA* colors, const ClassCode* cla, const float* intens) override;
};

class ChainOfResponsibleMixIntensity : public ChainOfResponsibleMix {
public:
    using ChainOfResponsibleMix::ChainOfResponsibleMix;
    void prepareMixColors(int index, float* coords, SRGBA* colors, const ClassCode* cla, const float* intens) override;
};

class ChainOfResponsibleMixIntensityFirstChain : public ChainOfResponsibleMix {
public:
    using ChainOfResponsibleMix::ChainOfResponsibleMix;
    void prepareMixColors(int index, float* coords, SRGBA* colors, const ClassCode* cla, const float* intens) override;
};

class ChainOfResponsibleMixClass : public ChainOfResponsibleMix {
public:
    using ChainOfResponsibleMix::ChainOfResponsibleMix;
    void prepareMixColors(int index, float* coords, SRGBA* colors, const ClassCode* cla, const float* intens) override;

private:
    SRGBA chainClassColor(ClassCode cls) const;
};

class ChainOfResponsibleMixEmpty : public ChainOfResponsibleMix {
public:
    using ChainOfResponsibleMix::ChainOfResponsibleMix;
    void prepareMixColors(int index, float* coords, SRGBA* colors, const ClassCode* cla, const float* intens) override;
};
