#pragma once
// The document's coordinate conversions through the renderer: render and camera coordinates
// of a view as the renderer's converter gives them (the profile view has its own), and the
// global origin. GUI thread only.
#include "Documents/DocItems/DocView.h"
#include "Renderer/CoordsConverter.h"

class Renderer;

class RendererDocCoords : public IDocCoords {
public:
    explicit RendererDocCoords(const Renderer& renderer);
    CVector3d renderFromGlobal(const CVector3d& global, const DocView& view) const override;
    CVector3d globalFromRender(const CVector3d& render, const DocView& view) const override;
    CVector3d cameraFromGlobal(const CVector3d& global, const DocView& view) const override;
    CVector3d globalFromCamera(const CVector3d& camera, const DocView& view) const override;
    double profileShiftOnZ(int) const override { return 0.0; }
    CVector3d globalOrigin() const override;

private:
    // A view the renderer does not hold (an export's tile view) converts with its own camera.
    bool known(const DocView& view) const;

    const Renderer& renderer;
    CoordsConverter converter;
};
