#pragma once
// The point-cloud vertex shader as the engine hands it out, and the parameters of one draw
// with it. The engine uploads everything the shader reads before each draw: colouring mode,
// class and elevation palettes, intensity and mix parameters, clipping planes, brightness.
// GUI thread only.
#include "Common/BaseClass.h"
#include "Common/GeometryStructs.h"
#include "VelkorGeometry/CPlane.h"

#include <QList>
#include <QSharedPointer>

class VertexShader {
public:
    virtual ~VertexShader() = default;
};
using VertexShaderPtr = QSharedPointer<VertexShader>;

// The planes of the cross section and clipping box of one view.
struct CrossSectionShaderData {
    QList<CPlane> destinationPlanes;
    QList<CPlane> sourcePlanes;
    QList<CPlane> clippingBoxPlanes;
    int destinationPlanesSize = 0;
    int sourcePlanesSize = 0;
    int clippingBoxPlanesSize = 0;
};
using CrossSectionShederDataPtr = QSharedPointer<CrossSectionShaderData>;

enum PlaneModeType { Normal, HighLight, Remove };

struct PointCloudVertexShaderData {
    float intensityStart = 0.0f;
    float intensityRange = 0.0f;
    SRGBA intensityMinColor{0, 0, 0, 0};
    SRGBA intensityMaxColor{0, 0, 0, 0};
    float elevationStart = 0.0f;
    float elevationRange = 0.0f;
    int elevationPalleteSize = 0;
    QSharedPointer<float> elevationPallete; // 4 floats (RGBA, 0 to 1) an entry
    bool isElevationSmooth = false;
    float mixPositionRGB = 0.0f;
    float mixPositionIntensity = 0.0f;
    float mixPositionElevation = 0.0f;
    float mixPositionClass = 0.0f;
    float brightnessValue = 0.0f;
    DisplayMode displayMode = dmRGB;
    QSharedPointer<float> classPallete; // 4 floats (RGBA, 0 to 1) an entry, by class number
    int classPalleteSize = 0;
    CrossSectionShederDataPtr plane;
    int planeMode = 0; // PlaneModeType
    // Z of the global origin: elevation colours are computed on absolute heights.
    float originZ = 0.0f;
};

// The shader's fixed array sizes: more planes or palette entries than these are not
// uploaded (the engine logs what it drops).
namespace PointCloudShaderLimits {
inline constexpr int kMaxPlanes = 40;
inline constexpr int kClassColors = 60;
inline constexpr int kElevationColors = 59;
} // namespace PointCloudShaderLimits
