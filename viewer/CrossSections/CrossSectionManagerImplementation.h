#pragma once
// The one cross-section manager of a view window: its sections in creation order, the one
// being defined, and one clipping box per view (carried through the project file). The
// renderer draws it after each view's content, asks it for the planes that clip each view,
// removes a view's sections when the view closes or is linked, copies them into a split view
// and has it write and read the group "CrossSectionManager". It reaches the views, their
// cameras and the document page through the renderer.
//
// The class is spread over files by concern: CrossSectionManagerImplementation.cpp (queries,
// shader record, removal, cameras, copies, drawing), CrossSectionDefinition.cpp (edit and
// commit), CrossSectionMoves.cpp (moves and size changes), CrossSectionPersistence.cpp,
// ClippingBoxes.cpp (the boxes' life cycle and edits) and ClippingBoxHandles.cpp (picking a
// box's sides, drawing it and the queries).
//
// GUI thread only; callers get copies of its lists.
#include "CrossSections/ClippingBoxRecords.h"
#include "CrossSections/CrossSection.h"
#include "CrossSections/CrossSectionManager.h"
#include "Renderer/RendererNeighbours.h"

#include <QList>
#include <QMap>

class Renderer;

class CrossSectionManagerImplementation : public CrossSectionManager, public IRendererCrossSections {
public:
    explicit CrossSectionManagerImplementation(Renderer& renderer);

    // --- definition (CrossSectionDefinition.cpp) ---
    void edit(const CVector3d& startPoint, const CVector3d& endPoint, const CVector3d& widthPoint,
              const ViewPtr& view, int defineMode) override;
    void edit(const CVector3d& startPoint, const CVector3d& endPoint, const CVector3d& widthPoint,
              const ViewPtr& view) override;
    void commit(const QString& name) override;

    // --- queries ---
    bool hasCurrentCrossSection() const override { return !currentCrossSection.isNull(); }
    int getViewId() const override;
    int getFromViewId() const override;
    bool hasAnyCrossSection() const override { return !crossSections.isEmpty(); }
    bool viewContainsCrossSection(int viewId) const override;
    bool getCrossSectionsBoundingBox(int viewId, SDoubleBBox& bbox) const override;
    SDoubleBBox getCrossSectionsBoundingBox() const override;
    bool getCrossSectionsCameraSpaceBoundingBox(const View& view, SDoubleBBox& bbox) const override;
    QList<CPlane> getCrossSectionClippingPlanesInGlobalCoords(int viewId) const override;
    QList<CPlane> getCrossSectionClippingPlanesInExternalCoords(int viewId) const override;
    QList<CPlane> getClippingBoxPlanesInExternalCoords(int viewId) const override;
    CrossSectionShederDataPtr getCurrentCrossSectionClippingPlanes(int viewId, ViewportType& type) const override;

    // --- removal, cameras, copies ---
    void removeCrossSection(bool last = false) override;
    void removeCrossSectionByViewId(int viewId, bool last = false) override;
    void setCameraView(int viewId) override;
    void setCameraFromView(int toViewId, int fromViewId) override;
    void setBoundBoxVisible(bool visible) override;
    // Appends a copy of every section of fromViewId with the destination toViewId (and the
    // source too for a section defined within one view), hands the planes to the view and
    // places its camera beside the other view's.
    void copyCrossSection(int toViewId, int fromViewId) override;
    // Hands the view the planes of its sections.
    void setClipingPlanesToViewForCrossSection(const ViewPtr& view) const;

    // --- moves and size changes (CrossSectionMoves.cpp) ---
    double getLastAngle(int viewId) const override;
    double getLastWidth(int viewId) const override;
    double getLastLenght(int viewId) const override;
    void pushBackwardCrossSection(int viewId, double value) override;
    void pushForwardCrossSection(int viewId, double value) override;
    void pushLeftCrossSection(int viewId, double value) override;
    void pushRightCrossSection(int viewId, double value) override;
    void changeLenght(int viewId, double value) override;
    void changeWidth(int viewId, double value) override;
    void changeAngle(int viewId, double value) override;

    // --- clipping boxes: life cycle and edits (ClippingBoxes.cpp) ---
    void resetClippingBox(int viewId, ClippingBoxResetType operationType) override;
    void removeAllClippingBox() override;
    void onClippingBox() override;
    void offClippingBox() override;
    void onCurrentClippingBox(int viewId) override;
    void offCurrentClippingBox(int viewId) override;
    void onClippingBoxWithPoints() override;
    void onClippingBoxWithoutPoints() override;
    bool clippingBoxesClip() const override { return clippingBoxMode == ClippingBoxMode::OnWithoutClippedPoints; }
    // A copy of one view's box for another view: over its box (state included), or as a new
    // box that is not current. No planes are handed to the view.
    void copyClippingBox(int fromViewId, int toViewId);
    // The view's planes: its box's while the box is current and clips, else empty lists.
    void setClippingPlanesToView(int viewId);
    void setClippingBoxPlane(ClippingBoxPlane planeType, const CVector3d& position, int viewId) override;
    bool setClippingBoxPlaneInClippingBoxCoords(ClippingBoxPlane planeType, const CVector3d& position,
                                                int viewId) override;
    void setClippingBoxMinValue(double value) override { minClippingBoxSize = value; }

    // --- clipping boxes: picking, drawing, queries (ClippingBoxHandles.cpp) ---
    SDoubleBBox getClippingBoxBBoxInClippingBoxCoords(int viewId) const override;
    QList<CPlane> getClippingBoxPlanesInGlobalCoords(int viewId) const override;
    bool getClippingBoxBboxInGlobalCoords(SDoubleBBox& bBox, int viewId) const override;
    QList<CPlane> getCurrentCrossingBoxPlanes(int viewId) const override;
    bool getClippingBoxBoundingBox(SDoubleBBox& bbox) const override;
    double getClippingBoxAngle(int viewId) const override;
    ClippingBoxPlaneHandlePtr getClippingBoxPlaneHandle(const View& view, int x, int y,
                                                        const CVector3d& globalCoords) const override;
    // A handle of one side: (xmin..xmax, ymin..ymax) its extent in (u, v), z and oppositeZ
    // the w of the side and of the opposite side.
    static ClippingBoxPlaneHandlePtr createSideHandle(ClippingBoxPlane side, double xmin, double ymin, double xmax,
                                                      double ymax, double z, double oppositeZ,
                                                      const CMatrix3d& clippingBoxToGlobal,
                                                      const CMatrix3d& globalToClippingBox);
    // Whether the line of the ray crosses the side's rectangle (behind its origin too); sets
    // the handle's intersection.
    static bool rayIntersectsSide(const CVector3d& rayOrigin, const CVector3d& rayDirection,
                                  const ClippingBoxPlaneHandlePtr& handle);
    // The twelve triangles of the box's faces from its extent and frame.
    static void createClippingBoxTriangles(const BoxClippingPlanesPtr& box);
    // The view's box as six translucent faces, while it is current and the editing function
    // is on: far faces first, then the near ones over them.
    void renderClippingBox(RenderingEngine& engine, View& view);

    // --- the renderer's neighbour ---
    // The outlines (yellow) of the sections, in every view but the profile view.
    void render(RenderingEngine& engine, View& view) override;
    CrossSectionShaderData crossSectionPlanes(int viewId) const override;
    bool crossSectionsBoundingBox(int viewId, SDoubleBBox& box) const override;
    bool sectionPlanesForRange(int viewId, Planes& planes) const override;
    int sectionSourceViewId() const override;

    // --- project (CrossSectionPersistence.cpp) ---
    // The group "CrossSectionManager". Reading adds the saved sections to those held,
    // drops (with a log line) sections whose lists have the wrong counts, makes the saved
    // current section the list entry it was written from, and hands the views their planes.
    void writeToSettings(QSettings& qs) override;
    void readFromSettings(QSettings& qs) override;

    // For tests and the dock.
    const QList<CrossSectionPtr>& sections() const { return crossSections; }
    CrossSectionPtr current() const { return currentCrossSection; }
    bool isBoundBoxVisible() const { return drawBBox; }
    double rememberedAngle() const { return angle; }
    double rememberedWidth() const { return width; }
    const QMap<int, BoxClippingPlanesPtr>& boxes() const { return clippingBoxes; }
    ClippingBoxState boxFunctionState() const { return clippingBoxStateFunction; }
    ClippingBoxMode boxMode() const { return clippingBoxMode; }
    double minimumBoxSize() const { return minClippingBoxSize; }

private:
    // Definition steps.
    void define(const CVector3d& startPoint, const CVector3d& endPoint, const CVector3d& widthPoint,
                const ViewPtr& view, bool finalStep, int defineMode);
    void turnDestinationCamera(CrossSection& section, const CVector3d& D, const CVector3d& N, bool finalStep);

    // Moves: the newest section of the view, or of its finished ones.
    CrossSectionPtr newestOf(int viewId, bool finishedOnly) const;
    static void shiftPlanes(CrossSection& section, const double shifts[4]);
    void pushAcross(int viewId, double value, bool forward);
    void pushAlong(int viewId, double value, bool right);

    void removeNewest(int viewId);
    void giveBackSavedCamera(View& view) const;
    void disablePage(int viewId) const;

    // Clipping boxes (ClippingBoxes.cpp).
    // The clouds' extent of a view, global; false when it shows no point data.
    bool cloudsExtent(int viewId, SDoubleBBox& extent) const;
    // The extent the edits keep a box within: that of the lowest-numbered view there is.
    bool limitsExtent(SDoubleBBox& extent) const;
    void fillToExtent(const BoxClippingPlanesPtr& box, const SDoubleBBox& extent) const;
    void updateClippingBox(ClippingBoxPlane planeType, const BoxClippingPlanesPtr& box, const CVector3d& position);
    void updateClippingBoxInner(const CPlane& limit, const CPlane& oppositeLimit, CVector3d position,
                                const CVector3d& normal, const CMatrix3d& globalToClippingBox, int axis,
                                CPlane& globalPlane, CPlane& externalPlane, double& coord,
                                CPlane& oppositeGlobalPlane, CPlane& oppositeExternalPlane,
                                double& oppositeCoord) const;
    static CPlane offsetPlane(const CPlane& plane, double offset);
    void pushClippingBox(const BoxClippingPlanesPtr& box) const;
    void rotateClippingBox(const BoxClippingPlanesPtr& box, double angle) const;
    void rotateZeroBox(const BoxClippingPlanesPtr& box) const;

    Renderer& renderer;
    ClippingBoxState clippingBoxStateFunction = ClippingBoxState::Off;
    ClippingBoxMode clippingBoxMode = ClippingBoxMode::OnWithoutClippedPoints;
    bool drawBBox = true;
    double angle = 0.0;
    double width = 0.0;
    QList<CrossSectionPtr> crossSections;
    QMap<int, BoxClippingPlanesPtr> clippingBoxes;
    CrossSectionPtr currentCrossSection;
    double minClippingBoxSize = 1.0;
};
